#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

// The offer of a newer program version: 400 x 370, without a frame or caption of the window manager,
// dragged by its header (the top 41 pixels). It shows the version, the list of changes, a
// "skip this version" box, a button that opens the download page, a cancel button and a close button.
// The texts come from the built-in table and the active language. User-interface thread only.
class TLumetraUpdateOfferForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int KFormWidth = 400;
    static constexpr int KFormHeight = 370;
    static constexpr int KHeaderHeight = 41;

    // versionLine: the offered version as the update site wrote it; changesText: one line per change.
    TLumetraUpdateOfferForm(const QString& versionLine, const QString& changesText, QWidget* owner);

    // Shows the offer modally: true when it ended with the download button. skip tells whether the
    // box was ticked, however the offer ended.
    bool Execute(bool& skip);

    QLabel* HeaderLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    QTextBrowser* ChangesText = nullptr;
    QCheckBox* SkipCheckBox = nullptr;
    QPushButton* DownloadButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
