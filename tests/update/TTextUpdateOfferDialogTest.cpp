/*
 * Checks the console form of the update offer. ShowOffer prints a header, the version and changes
 * texts, a skip box marked from the constructor's flag and the two button captions, then answers
 * download and reports that flag through skip. OpenDownloadPage prints the address.
 */
#include "update/TTextUpdateOfferDialog.h"

#include <gtest/gtest.h>

TEST(TTextUpdateOfferDialog, PrintsTheOfferAndAnswersWithTheDownloadButton)
{
    for (const bool skipFlag : {false, true}) {
        QString text;
        QTextStream out(&text);
        TTextUpdateOfferDialog dialog(out, skipFlag);
        // Starts opposite to the flag, so the check proves that ShowOffer overwrites it.
        bool skip = !skipFlag;
        EXPECT_EQ(dialog.ShowOffer(QString::fromUtf8("Версия  2.6.0.0"),
                                   QString::fromUtf8("●  A\r\n●  B\r\n"), skip),
                  TOfferAnswer::oaDownload);
        EXPECT_EQ(skip, skipFlag);
        dialog.OpenDownloadPage("http://web.example/download/");
        EXPECT_EQ(text, QString::fromUtf8("Обнаружена новая версия программы\n"
                                          "Версия  2.6.0.0\n"
                                          "●  A\r\n●  B\r\n") +
                            (skipFlag ? "[x] " : "[ ] ") +
                            QString::fromUtf8("пропустить эту версию\n"
                                              "[Перейти на страницу загрузки] [Отмена]\n"
                                              "http://web.example/download/\n"));
    }
}

TEST(TTextUpdateOfferDialog, PrintsMessageBoxesAsTheyStand)
{
    QString text;
    QTextStream out(&text);
    TTextUpdateOfferDialog dialog(out, false);
    // ShowMessage prints the caption and the text on separate lines as given. For the error kind
    // it puts "[error] " before the caption.
    dialog.ShowMessage(" ", "No news", TUpdateMessageKind::mkPlain);
    dialog.ShowMessage("", "Line one\r\nLine two", TUpdateMessageKind::mkError);
    EXPECT_EQ(text, " \nNo news\n[error] \nLine one\r\nLine two\n");
}
