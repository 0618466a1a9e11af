/*
 * Tests the manager base class with in-memory sources. TFakeLoader runs one TSource per index,
 * which either builds a TLocalization or throws like a broken file. TCountingManager fills the
 * built-in table from given pairs and counts its LocalizationChanged calls. The tests check which
 * languages LoadLocalizations keeps and why it rejects the others, how SetActiveLCID and
 * SetActiveLocalizationIndex pick a language and when they notify, and which dictionary GetText
 * and ContainsKey consult before and after a choice.
 */
#include "localization/TCustomLocalizationManagerUnit.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "localization/TCustomLocalizationLoaderUnit.h"

namespace {

using TSource = std::function<std::unique_ptr<TLocalization>()>;

TSource Language(std::uint32_t lcid, const QString& name, const TLocalizationStringArray& strings)
{
    // Captures by value, so each call builds a fresh localization from the same data.
    return [=] { return std::make_unique<TLocalization>(lcid, name, strings); };
}

TSource CompleteLanguage(std::uint32_t lcid, const QString& name)
{
    // Holds exactly the two keys of the fixture's built-in table, so the language counts as
    // complete.
    return Language(lcid, name, {{"Title", name + " title"}, {"Close", name + " close"}});
}

TSource BrokenSource()
{
    return
        []() -> std::unique_ptr<TLocalization> { throw ELocalizationError("No data header found in file"); };
}

class TFakeLoader : public ILocalizationLoader
{
public:
    explicit TFakeLoader(std::vector<TSource> sources) : FSources(std::move(sources)) {}
    int Count() const override { return static_cast<int>(FSources.size()); }
    QString SourceName(int index) const override { return QStringLiteral("source %1").arg(index); }
    std::unique_ptr<TLocalization> GetLocalization(int index) override
    {
        return FSources.at(static_cast<std::size_t>(index))();
    }

private:
    std::vector<TSource> FSources;
};

class TCountingManager : public TCustomLocalizationManager
{
public:
    explicit TCountingManager(TLocalizationStringArray defaults) : FDefaults(std::move(defaults))
    {
        // Called from the derived constructor after FDefaults is set, because the override reads
        // FDefaults and a call during base construction would not reach the override.
        InitializeDefaultValues();
    }
    int Notifications = 0;

protected:
    void LocalizationChanged() override { ++Notifications; }
    void InitializeDefaultValues() override
    {
        for (const TLocalizationString& item : FDefaults)
            AddDefaultValue(item.ID, item.Value);
    }

private:
    TLocalizationStringArray FDefaults;
};

class TManagerTest : public testing::Test
{
protected:
    void Load(std::vector<TSource> sources)
    {
        TFakeLoader loader(std::move(sources));
        Manager.LoadLocalizations(loader);
    }
    QStringList AcceptedNames() const
    {
        QStringList names;
        for (int i = 0; i < Manager.Count(); ++i)
            names.append(Manager.Localizations(i).DisplayedName());
        return names;
    }

    // Built-in table of Title and Close, which every loaded language must also hold with exactly
    // these keys.
    TCountingManager Manager{{{"Title", "Заголовок"}, {"Close", "Закрыть"}}};
};

} // namespace

// Keys compare in exact case: "Key" and "key" are two entries, and "KEY" matches neither.
TEST(TLocalization, RejectsRepeatedKeyButKeepsKeysThatDifferInCase)
{
    EXPECT_THROW(TLocalization(1033, "English", {{"Key", "a"}, {"Key", "b"}}), ELocalizationError);

    const TLocalization language(1033, "English", {{"Key", "a"}, {"key", "b"}});
    EXPECT_EQ(language.GetText("Key"), "a");
    EXPECT_EQ(language.GetText("key"), "b");
    EXPECT_FALSE(language.ContainsKey("KEY"));
}

TEST(TCustomLocalizationManager, RepeatedBuiltInKeyFailsTheConstruction)
{
    // A repeated key in the built-in table makes the constructor throw, just as it does for a
    // single language.
    EXPECT_THROW(TCountingManager({{"Title", "a"}, {"Title", "b"}}), ELocalizationError);
}

// Kept are the complete language and the one with an extra key. Rejected are one missing Close, a
// throwing source, and one whose "title" is in the wrong case, which leaves Title missing.
TEST_F(TManagerTest, KeepsOnlyCompleteLanguagesInLoaderOrder)
{
    Load({
        CompleteLanguage(1033, "English"),
        Language(1031, "Incomplete", {{"Title", "Titel"}}),
        BrokenSource(),
        Language(1036, "WithExtraKey", {{"Title", "Titre"}, {"Close", "Fermer"}, {"Unused", "x"}}),
        Language(1040, "WrongCase", {{"title", "Titolo"}, {"Close", "Chiudi"}}),
        CompleteLanguage(1049, "Russian"),
    });

    EXPECT_EQ(AcceptedNames(), QStringList({"English", "WithExtraKey", "Russian"}));
    EXPECT_EQ(Manager.Notifications, 0);
    // Loading makes no choice, so nothing is notified and the index stays at -2, the value before
    // any choice.
    EXPECT_EQ(Manager.ActiveLocalizationIndex(), -2);
    // The skipped ones are not dropped without a word.
    QStringList rejected;
    for (const TRejectedLocalization& item : Manager.RejectedLocalizations())
        rejected.append(item.Source + ": " + item.Reason);
    // A missing-key reason gives the count of missing built-in keys and the first of them. The
    // source name comes from the loader's SourceName.
    EXPECT_EQ(rejected, QStringList({"source 1: 1 built-in texts are missing, the first of them \"Close\"",
                                     "source 2: No data header found in file",
                                     "source 4: 1 built-in texts are missing, the first of them \"Title\""}));
}

TEST_F(TManagerTest, FirstChoiceNotifiesEvenWhenItIsTheBuiltInTable)
{
    // An identifier without a file falls back to the built-in table, with index -1 and LCID 0, and
    // the first choice notifies even so.
    Load({CompleteLanguage(1033, "English")});

    Manager.SetActiveLCID(1049);

    EXPECT_EQ(Manager.Notifications, 1);
    EXPECT_EQ(Manager.ActiveLocalizationIndex(), -1);
    EXPECT_EQ(Manager.ActiveLCID(), 0u);
    EXPECT_EQ(Manager.GetText("Title"), "Заголовок");
}

TEST_F(TManagerTest, NotifiesOnlyWhenTheActiveLanguageChanges)
{
    Load({CompleteLanguage(1033, "English"), CompleteLanguage(1031, "German")});
    struct TStep
    {
        std::function<void(TCustomLocalizationManager&)> Choose;
        int ExpectedIndex;
        int ExpectedNotifications;
    };
    // Repeating the current choice, by index or by identifier, does not notify. Identifiers 0 and
    // 1049 have no file and select the built-in table (-1), which notifies once. Further choices
    // that stay on -1 notify no more.
    const TStep steps[] = {
        {[](auto& m) { m.SetActiveLocalizationIndex(0); }, 0, 1},
        {[](auto& m) { m.SetActiveLocalizationIndex(0); }, 0, 1},
        {[](auto& m) { m.SetActiveLCID(1033); }, 0, 1},
        {[](auto& m) { m.SetActiveLCID(1031); }, 1, 2},
        {[](auto& m) { m.SetActiveLCID(0); }, -1, 3},
        {[](auto& m) { m.SetActiveLCID(1049); }, -1, 3},
        {[](auto& m) { m.SetActiveLocalizationIndex(-1); }, -1, 3},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        steps[i].Choose(Manager);
        EXPECT_EQ(Manager.ActiveLocalizationIndex(), steps[i].ExpectedIndex);
        EXPECT_EQ(Manager.Notifications, steps[i].ExpectedNotifications);
    }
}

TEST_F(TManagerTest, ActiveLCIDPicksTheFirstOfLanguagesSharingAnIdentifier)
{
    // Two languages share 1033. The earlier one in load order is chosen, and all three are still
    // counted.
    Load({CompleteLanguage(1031, "German"), CompleteLanguage(1033, "American"),
          CompleteLanguage(1033, "British")});

    Manager.SetActiveLCID(1033);

    EXPECT_EQ(Manager.Count(), 3);
    EXPECT_EQ(Manager.ActiveLocalizationIndex(), 1);
    EXPECT_EQ(Manager.ActiveLCID(), 1033u);
    EXPECT_EQ(Manager.GetText("Title"), "American title");
}

TEST_F(TManagerTest, GetTextFailsForKeysOutsideTheConsultedDictionary)
{
    // The built-in table (index -1) knows only its own keys in exact case. A chosen language also
    // answers for its extra keys, but throws for keys it lacks.
    Load({Language(1033, "English", {{"Title", "Title"}, {"Close", "Close"}, {"Extra", "Extra"}})});

    Manager.SetActiveLocalizationIndex(-1);
    EXPECT_THROW(Manager.GetText("Extra"), ELocalizationError);
    EXPECT_THROW(Manager.GetText("title"), ELocalizationError);

    Manager.SetActiveLocalizationIndex(0);
    EXPECT_EQ(Manager.GetText("Extra"), "Extra");
    EXPECT_THROW(Manager.GetText("Missing"), ELocalizationError);
}

TEST_F(TManagerTest, NothingCanBeReadBeforeTheFirstChoice)
{
    // Before the first choice, both GetText and ActiveLCID throw.
    Load({CompleteLanguage(1033, "English")});

    EXPECT_THROW(Manager.GetText("Title"), ELocalizationError);
    EXPECT_THROW(Manager.ActiveLCID(), ELocalizationError);
}

TEST_F(TManagerTest, ContainsKeyAsksTheBuiltInTableOnly)
{
    // ContainsKey ignores the active language, so Extra is absent even though the chosen language
    // holds it.
    Load({Language(1033, "English", {{"Title", "Title"}, {"Close", "Close"}, {"Extra", "Extra"}})});
    Manager.SetActiveLocalizationIndex(0);

    EXPECT_TRUE(Manager.ContainsKey("Title"));
    EXPECT_FALSE(Manager.ContainsKey("Extra"));
    EXPECT_FALSE(Manager.ContainsKey("TITLE"));
}
