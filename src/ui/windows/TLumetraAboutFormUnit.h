#pragma once

#include <functional>

#include "ui/windows/TLumetraDialogFormUnit.h"

class QPushButton;
class QTextBrowser;
class QUrl;

// The about window: the program's full name, its version from the build, the web site as a link that
// opens in the browser, and the notice line, with a close button. Enter and Esc close it wherever the
// focus is. Its texts follow the language (WM_LANGUAGE_CHANGED). User-interface thread only.
class TLumetraAboutForm : public TLumetraDialogForm
{
    Q_OBJECT
public:
    explicit TLumetraAboutForm(QWidget* parent = nullptr);

    void HandleMessage(TMessage& message) override;

    // The text's lines, as shown (line 2 is the version line, line 4 the web site).
    QStringList AboutLines() const;
    // The web site's address: "http://" and the web host.
    static QString WebSiteAddress();

    // Opens a clicked link; the desktop's browser unless a test replaces it.
    std::function<void(const QUrl&)> OnOpenUrl;

    QTextBrowser* AboutFormRichEdit;
    QPushButton* CloseButton;

private:
    void LanguageChanged();
};
