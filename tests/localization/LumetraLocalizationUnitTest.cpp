/*
 * Tests the localization stack from file text up to the manager that texts are read through.
 * Helpers build file text in memory: a header of LCID, displayed name and a base64 PNG flag, then
 * a [Data] section with one line per built-in key. Parse feeds that text through a QBuffer to
 * TLumetraFileParser. Parser tests are table-driven and compare either the value read or part of
 * the thrown message, which ErrorOf catches. Loader and manager tests write files into a
 * QTemporaryDir and check which files are accepted, which are rejected and why, and when a
 * language change is broadcast.
 */
#include "localization/LumetraLocalizationUnit.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/LumetraMessages.h"
#include "localization/LumetraDefaultStrings.h"
#include "platform/messages/TMessageWindow.h"
#include "support/TTestFiles.h"

namespace {

// Writes the image as PNG into the byte array behind the buffer, then returns it as base64 Latin-1
// text, which is the form a FlagPNGString line carries.
QString PngBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// A solid 4 by 3 flag. RejectsAFlagThatIsNotABase64Png expects exactly this size back from
// FlagSize, and the manager test replaces this exact string to corrupt a file.
QString FlagString()
{
    QImage flag(4, 3, QImage::Format_RGB32);
    flag.fill(Qt::blue);
    return PngBase64(flag);
}

// Every header line ends in a newline, so DataLines can be appended directly. The identifier is
// passed as text so that a test can give a non-number such as "x".
QString Header(const QString& lcid, const QString& name)
{
    return "LCID=" + lcid + "\nDisplayedName=" + name + "\nFlagPNGString=" + FlagString() + "\n";
}

// "[Data]" and a line for every built-in key except the omitted one; the text is the key with a prefix.
QString DataLines(const QString& prefix, const QString& omittedKey = {})
{
    QString data = "[Data]\n";
    // The keys come from the same built-in table that the manager checks files against, so a file
    // built from every key stays complete whatever the table holds.
    for (const TLumetraDefaultString& item : LumetraDefaultStrings()) {
        const QString key = QStringView(item.ID).toString();
        if (key != omittedKey)
            data += key + "=" + prefix + key + "\n";
    }
    return data;
}

// Text of a file that the manager accepts. Each key gets the text "<name> <key>", so switching to
// an English file and reading AllCountries_Text gives "English AllCountries_Text".
QString CompleteFile(const QString& lcid, const QString& name)
{
    return Header(lcid, name) + DataLines(name + " ");
}

std::unique_ptr<TLumetraFileParser> Parse(const QString& text)
{
    // The bytes and the buffer go out of scope on return, so this helper relies on the parser
    // taking what it needs from the device while it is constructed.
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<TLumetraFileParser>(buffer);
}

// Displayed names of the accepted localizations in the manager's index order, so they can be
// compared with an expected list.
QStringList AcceptedNames(const TLumetraLocalizationManager& manager)
{
    QStringList names;
    for (int i = 0; i < manager.Count(); ++i)
        names.append(manager.Localizations(i).DisplayedName());
    return names;
}

// Returns the message of any std::exception the action throws, or "no error" when it returns
// normally. A table case can then match the message itself and not only the exception type.
template <class TAction> std::string ErrorOf(TAction action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

enum class THeader
{
    LCID,
    DisplayedName,
    FlagPNGString,
};

// Maps the enum onto the three parser getters. The LCID becomes decimal text so that every entry
// compares as a string. The final return is reached only for values outside the enum.
QString ReadHeader(const TLumetraFileParser& parser, THeader entry)
{
    switch (entry) {
    case THeader::LCID:
        return QString::number(parser.GetLCID());
    case THeader::DisplayedName:
        return parser.GetDisplayedName();
    case THeader::FlagPNGString:
        return parser.GetFlagPNGString();
    }
    return {};
}

struct THeaderCase
{
    const char* Name;
    const char* Text;
    THeader Entry;
    const char* Expected; // the value, or a part of the error's message
    // True when reading the entry must throw; Expected then holds a piece of the message instead
    // of the value.
    bool Fails;
};

struct TDataCase
{
    const char* Name;
    const char* Text;
    TLocalizationStringArray Expected;
    // The exact message GetStrings must throw, or null when the call must succeed and return
    // Expected.
    const char* Error;
};

// Installs a broadcast hook that records message numbers, and removes it again.
class TBroadcastRecorder
{
public:
    TBroadcastRecorder()
    {
        // Each broadcast made while the recorder lives appends its Msg number, in order. The
        // lambda captures this, which is why copying is deleted: a copy would leave the hook
        // writing into the original.
        SetBroadcastToFormsHook([this](TMessage& message) { Messages.push_back(message.Msg); });
    }
    // Clearing the hook keeps later broadcasts from writing into a destroyed vector.
    ~TBroadcastRecorder() { SetBroadcastToFormsHook({}); }
    TBroadcastRecorder(const TBroadcastRecorder&) = delete;
    TBroadcastRecorder& operator=(const TBroadcastRecorder&) = delete;

    std::vector<std::uint32_t> Messages;
};

// Frees the global manager at the end of a test.
struct TGlobalManagerGuard
{
    // Runs even when an ASSERT ends the test early, so the next test starts without a global
    // manager.
    ~TGlobalManagerGuard() { LocalizationManager.reset(); }
};

} // namespace

// Header names match in any case and anywhere in the file, even after [Data]. A name is everything
// before the line's first =, blanks included, so " LCID" and "DisplayedName " do not match.
TEST(TLumetraFileParser, FindsHeaderEntries)
{
    const THeaderCase cases[] = {
        {"anywhere, in any case, even after the data header", "[Data]\nA=1\nlcid=1033\n", THeader::LCID,
         "1033", false},
        {"first matching line wins", "LCID=1033\nLCID=1049", THeader::LCID, "1033", false},
        {"value is all after the first =", "DisplayedName=A = B", THeader::DisplayedName, "A = B", false},
        {"empty value", "DisplayedName=", THeader::DisplayedName, "", false},
        {"name in capitals", "FLAGPNGSTRING=abc", THeader::FlagPNGString, "abc", false},
        {"blank before = belongs to the name", "DisplayedName =x", THeader::DisplayedName,
         "No displayed name found in file", true},
        {"leading blank belongs to the name", " LCID=1033", THeader::LCID, "No LCID found in file", true},
        {"line without =", "LCID\n", THeader::LCID, "No LCID found in file", true},
        {"missing flag", "LCID=1033", THeader::FlagPNGString, "No flag PNG string found in file", true},
        {"identifier not a number", "LCID=English", THeader::LCID, "not a valid integer", true},
        {"identifier empty", "LCID=", THeader::LCID, "not a valid integer", true},
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto parser = Parse(c.Text);
        // Failing cases only need the message to contain Expected. Passing cases must return
        // Expected exactly.
        if (c.Fails)
            EXPECT_THAT(ErrorOf([&] { ReadHeader(*parser, c.Entry); }), testing::HasSubstr(c.Expected));
        else
            EXPECT_EQ(ReadHeader(*parser, c.Entry), QString(c.Expected));
    }
}

// Data lines count only after a line that is exactly "[Data]", apart from case. A key is
// everything before the first = and the text everything after it. A line is a comment only when #
// is its very first character.
TEST(TLumetraFileParser, ReadsDataLines)
{
    const TDataCase cases[] = {
        {"blanks around = belong to key and text", "[Data]\nKey = Text", {{"Key ", " Text"}}, nullptr},
        {"file order, text with = and empty text", "[Data]\nB=x=y\nA=", {{"B", "x=y"}, {"A", ""}}, nullptr},
        {"comment even in key=text form", "[Data]\n#Key=Text\nA=1", {{"A", "1"}}, nullptr},
        {"blank before # makes a data line", "[Data]\n #Key=Text", {{" #Key", "Text"}}, nullptr},
        {"empty lines skipped", "[Data]\n\nA=1\n\n", {{"A", "1"}}, nullptr},
        {"header in any case, lines before it ignored", "junk\n=\n[DATA]\nA=1", {{"A", "1"}}, nullptr},
        {"header on the last line", "A=1\n[Data]", {}, nullptr},
        {"later header is a data line", "[Data]\nA=1\n[data]", {}, "Empty param name"},
        {"empty key", "[Data]\n=Text", {}, "Empty param name"},
        {"line without =", "[Data]\nKeyOnly", {}, "Empty param name"},
        {"line of blanks", "[Data]\n   ", {}, "Empty param name"},
        {"no header", "A=1", {}, "No data header found in file"},
        {"header with a leading blank", " [Data]\nA=1", {}, "No data header found in file"},
        {"header with a trailing blank", "[Data] \nA=1", {}, "No data header found in file"},
    };
    for (const TDataCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto parser = Parse(c.Text);
        // An error case compares the whole message exactly and skips the value checks.
        if (c.Error != nullptr) {
            EXPECT_EQ(ErrorOf([&] { parser->GetStrings(); }), c.Error);
            continue;
        }
        const TLocalizationStringArray strings = parser->GetStrings();
        // ASSERT stops this case before indexing past the end of the shorter array.
        ASSERT_EQ(strings.size(), c.Expected.size());
        for (std::size_t i = 0; i < strings.size(); ++i) {
            EXPECT_EQ(strings[i].ID, c.Expected[i].ID);
            EXPECT_EQ(strings[i].Value, c.Expected[i].Value);
        }
    }
}

// A 5 by 2 ARGB picture is used instead of the usual 4 by 3 flag, so the size read back shows that
// this particular PNG was decoded.
TEST(TLumetraFileParser, CreatesALanguageWithItsFlag)
{
    QImage picture(5, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const auto parser = Parse("LCID=1031\nDisplayedName=Deutsch\nFlagPNGString=" + PngBase64(picture) +
                              "\n[Data]\nKey=Text\n");

    const std::unique_ptr<TLocalization> localization = parser->CreateLocalization();

    // CreateLocalization returns the base type. The cast confirms that this parser builds a
    // TLumetraLocalization, the type that carries FlagSize.
    const auto* language = dynamic_cast<const TLumetraLocalization*>(localization.get());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->LocaleID(), 1031u);
    EXPECT_EQ(language->DisplayedName(), "Deutsch");
    EXPECT_EQ(language->GetText("Key"), "Text");
    EXPECT_EQ(language->FlagSize(), QSize(5, 2));
}

TEST(TLumetraLocalization, RejectsAFlagThatIsNotABase64Png)
{
    // The "cut short" case keeps the first 40 bytes of the valid PNG and encodes them again, so
    // its base64 is well formed but the picture is not.
    const QString flag = FlagString();
    const struct
    {
        const char* Name;
        QString Text;
    } cases[] = {
        {"empty", ""},
        {"outside the alphabet", "!!!!"},
        {"valid image with a stray character", flag + "*"},
        {"not a picture", QString::fromLatin1(QByteArray("hello").toBase64())},
        {"cut short", QString::fromLatin1(QByteArray::fromBase64(flag.toLatin1()).left(40).toBase64())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(TLumetraLocalization(1033, "English", c.Text, {}), ELocalizationError);
    }
    // The unchanged flag constructs, so each failure above comes from the flag alone.
    EXPECT_EQ(TLumetraLocalization(1033, "English", flag, {}).FlagSize(), QSize(4, 3));
}

// Only names ending in ".lmlang" in lower case count, and only directly in the folder. Upper- or
// mixed-case extensions, ".lmlang.bak", a bare "lmlang", a nested file and a folder named like a
// language file are all left out.
TEST(TLumetraFilesLocalizationLoader, TakesOnlyLowerCaseLmlangFilesOfTheFolderItself)
{
    QTemporaryDir folder;
    for (const char* name : {"English.lmlang", "German.LMLANG", "French.Lmlang", "Notes.lmlang.bak", "lmlang",
                             "sub/Nested.lmlang", "Folder.lmlang/inner.txt"})
        ASSERT_TRUE(WriteTestFile(folder.filePath(name), "x"));

    const TLumetraFilesLocalizationLoader loader(folder.path(), false,
                                                 FileParserClassOf<TLumetraFileParser>());

    // The files hold only "x", so Count reports the candidates found, not files that would parse.
    ASSERT_EQ(loader.Count(), 1);
    EXPECT_EQ(QFileInfo(loader.LocFiles().first()).fileName(), "English.lmlang");
}

// a is complete. b and c each omit one built-in key. d repeats a key. e has a broken flag, and f
// has a non-numeric LCID. g adds an unknown key, which is allowed. h is a complete file in UTF-16
// LE with a byte order mark and CR-only line breaks.
TEST(TLumetraLocalizationManager, AcceptsOnlyValidFilesThatDefineEveryBuiltInKey)
{
    QTemporaryDir folder;
    // The encoder writes the byte order mark, which is what lets the reader recognise UTF-16.
    const QByteArray utf16WithCRBreaks =
        QStringEncoder(QStringConverter::Utf16LE,
                       QStringConverter::Flag::WriteBom)(CompleteFile("1031", "H").replace('\n', '\r'));
    const struct
    {
        const char* FileName;
        QByteArray Content;
    } files[] = {
        {"a.lmlang", CompleteFile("1033", "A").toUtf8()},
        {"b.lmlang", (Header("1033", "B") + DataLines("B ", "AllCountries_Text")).toUtf8()},
        {"c.lmlang", (Header("1033", "C") + DataLines("C ", "mtSendDialog_Sent")).toUtf8()},
        {"d.lmlang", (CompleteFile("1033", "D") + "AllGenres_Text=again\n").toUtf8()},
        {"e.lmlang", CompleteFile("1033", "E").replace(FlagString(), "not a flag").toUtf8()},
        {"f.lmlang", CompleteFile("x", "F").toUtf8()},
        {"g.lmlang", (CompleteFile("1033", "G") + "Unknown_Key=kept\n").toUtf8()},
        {"h.lmlang", utf16WithCRBreaks},
    };
    for (const auto& file : files)
        ASSERT_TRUE(WriteTestFile(folder.filePath(file.FileName), file.Content));

    // Static because only a capture-less lambda converts to QtMessageHandler. It is cleared so
    // that a repeated run starts empty.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Only warnings are kept, one per rejected file as counted below.
            if (type == QtWarningMsg)
                logged.append(text);
        });
    const TLumetraLocalizationManager manager(folder.path());
    // Restored right after construction so that later output goes to the previous handler again.
    qInstallMessageHandler(previous);

    // Accepted files come back in file-name order, and the UTF-16 file h is among them.
    EXPECT_EQ(AcceptedNames(manager), QStringList({"A", "G", "H"}));
    // The others are reported with their reasons, and logged.
    const std::vector<TRejectedLocalization>& rejected = manager.RejectedLocalizations();
    QStringList sources;
    for (const TRejectedLocalization& item : rejected) {
        sources.append(QFileInfo(item.Source).fileName());
        EXPECT_FALSE(item.Reason.isEmpty()) << item.Source.toStdString();
    }
    // Rejections also keep file order, so rejected[0] is b (a missing key) and rejected[2] is d
    // (the duplicate).
    ASSERT_EQ(sources, QStringList({"b.lmlang", "c.lmlang", "d.lmlang", "e.lmlang", "f.lmlang"}));
    EXPECT_TRUE(rejected[0].Reason.contains("built-in texts are missing"))
        << rejected[0].Reason.toStdString();
    EXPECT_TRUE(rejected[2].Reason.contains("Duplicate key")) << rejected[2].Reason.toStdString();
    ASSERT_EQ(logged.size(), 5);
    // The warning names the rejected file by its full path.
    EXPECT_TRUE(logged[0].contains(folder.filePath("b.lmlang"))) << logged[0].toStdString();
}

// With an empty folder no file is accepted, yet choosing 1049 activates the built-in table of 338
// Russian texts.
TEST(TLumetraLocalizationManager, BuiltInTableHoldsTheRussianTexts)
{
    QTemporaryDir emptyFolder;
    TLumetraLocalizationManager manager(emptyFolder.path());
    manager.SetActiveLCID(1049);

    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.DefaultValues().size(), 338);
    EXPECT_EQ(manager.GetText("AllCountries_Text"), QStringLiteral("Все страны"));
    EXPECT_EQ(manager.GetText("SettingsForm_Caption"), QStringLiteral("Настройки Kolvena"));
    // The program has one name wherever a person reads it, and runs on Linux; keys keep theirs.
    for (const QString& key : manager.DefaultValues().keys()) {
        EXPECT_FALSE(manager.GetText(key).contains("Lumetra")) << key.toStdString();
        EXPECT_FALSE(manager.GetText(key).contains("Windows")) << key.toStdString();
    }
    // ContainsKey matches keys exactly, so a different case, a trailing blank, the empty key and
    // an unknown key are all absent.
    for (const char* other : {"allcountries_text", "AllCountries_Text ", "", "Unknown_Key"})
        EXPECT_FALSE(manager.ContainsKey(other)) << other;
}

TEST(TLumetraLocalizationManager, LanguageChangeIsBroadcastOnlyOnAChange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteTestFile(folder.filePath("English.lmlang"), CompleteFile("1033", "English").toUtf8()));
    TBroadcastRecorder recorder;
    TLumetraLocalizationManager manager(folder.path());

    manager.SetActiveLCID(1049);
    // The first choice moves from no choice to the built-in table and broadcasts once. Repeating
    // 1049 sends nothing, and switching to the file's 1033 sends a second message.
    EXPECT_THAT(recorder.Messages, testing::ElementsAre(WM_LANGUAGE_CHANGED));
    manager.SetActiveLCID(1049);
    EXPECT_EQ(recorder.Messages.size(), 1u);
    manager.SetActiveLCID(1033);
    EXPECT_EQ(recorder.Messages.size(), 2u);
    EXPECT_EQ(manager.GetText("AllCountries_Text"), "English AllCountries_Text");
}

TEST(TranslateCrashReporterText, FallsBackToTheKeyWheneverNoTextCanBeHad)
{
    // Declared first, so it is destroyed last and resets the global manager even when an ASSERT
    // returns early.
    TGlobalManagerGuard guard;
    QTemporaryDir folder;
    ASSERT_TRUE(WriteTestFile(folder.filePath("English.lmlang"), CompleteFile("1033", "English").toUtf8()));

    // No global manager exists yet, so the key itself comes back.
    EXPECT_EQ(TranslateCrashReporterText("mtDialog_Caption"), "mtDialog_Caption");

    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(folder.path());
    // A manager exists but no language is chosen yet, and the key still comes back.
    EXPECT_EQ(TranslateCrashReporterText("mtDialog_Caption"), "mtDialog_Caption");

    LocalizationManager->SetActiveLCID(1049);
    // 1049 selects the built-in Russian table. A key missing from that table still yields the key
    // itself.
    EXPECT_EQ(TranslateCrashReporterText("mtDialog_Caption"), QStringLiteral("Ошибка"));
    EXPECT_EQ(TranslateCrashReporterText("mtUnknown"), "mtUnknown");

    LocalizationManager->SetActiveLCID(1033);
    EXPECT_EQ(TranslateCrashReporterText("mtDialog_Caption"), "English mtDialog_Caption");
}

// Reads the real resources/Lang folder of the source tree named by KOLVENA_SOURCE_DIR. The ASSERT
// stops with a clear message when the variable is unset.
TEST(TLumetraLocalizationManager, ShippedEnglishFileIsCompleteAndSelectable)
{
    const QByteArray sourceDir = qgetenv("KOLVENA_SOURCE_DIR");
    ASSERT_FALSE(sourceDir.isEmpty()) << "KOLVENA_SOURCE_DIR is not set";
    TLumetraLocalizationManager manager(QString::fromLocal8Bit(sourceDir) + "/resources/Lang");

    manager.SetActiveLCID(1033);

    // Checked first because Localizations is then called with the active index, which would not
    // name the English file if 1033 had not been found.
    ASSERT_EQ(manager.ActiveLCID(), 1033u);
    const TLocalization& english = manager.Localizations(manager.ActiveLocalizationIndex());
    EXPECT_EQ(english.DisplayedName(), "English");
    EXPECT_FALSE(dynamic_cast<const TLumetraLocalization&>(english).FlagSize().isEmpty());
    const struct
    {
        const char* Key;
        const char* Text;
    } samples[] = {
        {"AllCountries_Text", "All countries"},
        {"SettingsForm_Caption", "Kolvena settings"},
        {"UpdateDB_UpdateAborted_Text", "An error occurred"},
        {"UpdateDB_UpdateFailed_Text", "Update aborted"},
        {"mtMSDialog_SendButtonCaption", "Send report"},
    };
    for (const auto& sample : samples)
        EXPECT_EQ(manager.GetText(sample.Key), sample.Text) << sample.Key;
    // Every built-in key must have a non-empty English text that avoids both names.
    for (const QString& key : manager.DefaultValues().keys()) {
        const QString text = manager.GetText(key);
        EXPECT_FALSE(text.isEmpty()) << key.toStdString();
        EXPECT_FALSE(text.contains("Lumetra")) << key.toStdString();
        EXPECT_FALSE(text.contains("Windows")) << key.toStdString();
    }
}
