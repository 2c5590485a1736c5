/*
 * Tests the registry of colour groups, factory and user presets and one current colour set, along
 * with the notifications it sends and the preference it is saved to. Each test starts with
 * preferences and log cleared, and most then fill a registry with the same two groups and three
 * presets. Changes are watched by a recorder on the shared notification center, and persistence by
 * opening a second registry on the same preference. Colours are looked up with a fallback other
 * than the expected one, so a missing entry cannot pass for a stored one.
 */
#include "CColorRegistry.h"

#include "CArray.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CNotificationCenter.h"
#include "CPreferencesStore.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A registry built with this preference loads from it and saves to it; one built without it lives
// in memory only.
const SPref kPref("testColorSettings");
const CColor kRed(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f);
const CColor kGreen(CColor::kKindRGB, 0.0f, 1.0f, 0.0f, 1.0f);
const CColor kBlue(CColor::kKindRGB, 0.0f, 0.0f, 1.0f, 1.0f);
constexpr UInt32 kWave = 'WAVE', kWindow = 'WIND', kRuler = 'RULR';
constexpr UInt32 kBackground = 'BGCo', kForeground = 'FGCo', kSelection = 'SeCo';

// One colour-changed notification as an observer saw it.
struct SChange {
    UInt32 mGroupID;
    UInt32 mColorID;
    CColor mColor;
    // The address that was sent, kept only to compare identity. The colour behind it may be gone
    // after the notification, so contents are checked through the copy in mColor.
    const CColor* mColorRef = nullptr;

    // Leaves mColorRef out, so expected changes can be written without an address.
    bool operator==(const SChange& other) const
    {
        return (mGroupID == other.mGroupID) && (mColorID == other.mColorID) && (mColor == other.mColor);
    }
};

// GoogleTest prints mismatching changes with this. It is found through the namespace of SChange
// and therefore has to be declared in the same one.
std::ostream& operator<<(std::ostream& stream, const SChange& change)
{
    return stream << std::string(CString(change.mGroupID, CString::EOSTypeForm::kQuoted).getCString()) << " "
                  << std::string(CString(change.mColorID, CString::EOSTypeForm::kQuoted).getCString()) << " "
                  << std::string(change.mColor.getDescription().getCString());
}

// Listens to the registry's notifications on the shared center while it lives.
struct SChangeRecorder {
    // Registers for this registry as the sender. The callback captures nothing, so the recorder
    // reaches it as user data.
    explicit SChangeRecorder(const CColorRegistry& registry)
    {
        CNotificationCenter::mStandard.registerObserver(CColorRegistry::mColorChangedNotificationName, &registry,
                {this, [](const CString&, CNotificationCenter::SenderRef, const CDictionary& info, void* userData) {
                    // The dictionary carries a bare pointer to the colour, so the colour is copied
                    // while the callback runs.
                    const auto* color = static_cast<const CColor*>(*info.getItemRef(CColorRegistry::mColorKey));
                    static_cast<SChangeRecorder*>(userData)->mChanges.push_back(
                            {info.getUInt32(CColorRegistry::mGroupIDKey, 0),
                             info.getUInt32(CColorRegistry::mColorIDKey, 0), *color, color});
                }, this});
    }
    // Without this the center would keep calling a recorder that no longer exists.
    ~SChangeRecorder() { CNotificationCenter::mStandard.unregisterObserver(this); }

    std::vector<SChange> mChanges;
};

class CColorRegistryTests : public testing::Test {
protected:
    // Both what the store remembers and the files on disk have to go, or a preset saved by one
    // test would appear in the next. The log is cleared because tests count its warnings.
    void SetUp() override
    {
        Host::CPreferencesStore::forgetDomains();
        std::filesystem::remove_all(
                std::filesystem::path(Host::CPreferencesStore::getDomainPath(std::string())).parent_path());
        SLogRecorder::clear();
    }

    // Two groups out of order and three factory presets, as the application sets them up.
    static void setUp(CColorRegistry& registry)
    {
        // The second argument sets the position: wave is added first with 2, window second with 1,
        // so window comes first in notifications.
        CColorGroup& wave = registry.addColorGroup(kWave, 2);
        wave.addColorID(kForeground);
        wave.addColorID(kSelection);
        registry.addColorGroup(kWindow, 1).addColorID(kBackground);
        registry.addFactoryColorSet('Pre1').setColor(kWindow, kBackground, kRed);
        CColorSet& second = registry.addFactoryColorSet('Pre2');
        second.setColor(kWindow, kBackground, kGreen);
        second.setColor(kWave, kForeground, kBlue);
        // This preset deliberately has no colours, so applying it clears the current set.
        registry.addFactoryColorSet('Pre3');
    }
};

} // namespace

TEST_F(CColorRegistryTests, TheFirstCurrentSetCopiesTheFirstFactoryPreset)
{
    CColorRegistry registry;
    setUp(registry);
    // The set is made by this first call. It takes the colours of Pre1 but neither a name nor the
    // factory mark, and later calls return the same object.
    CColorSet& current = registry.getCurrentColorSet();
    EXPECT_TRUE(current.getName().isEmpty());
    EXPECT_FALSE(current.getInfo().mIsFactoryPreset);
    EXPECT_TRUE(current.getColor(kWindow, kBackground, CColor::mClear) == kRed);
    EXPECT_EQ(&registry.getCurrentColorSet(), &current);

    // Changing the current colours leaves the preset as it was.
    registry.setColor(kWindow, kBackground, kBlue);
    // With true the list starts with the factory presets; with false it holds only the user's, of
    // which there are none yet.
    TArray<CColorSet> sets = registry.getColorSets(true);
    ASSERT_EQ(sets.getCount(), 3U);
    EXPECT_TRUE(sets[0].getColor(kWindow, kBackground, CColor::mClear) == kRed);
    EXPECT_EQ(registry.getColorSets(false).getCount(), 0U);

    // Without factory presets the first user preset serves, and without either the set starts empty.
    CColorSet mine(CString("Mine"));
    mine.setColor(kWave, kForeground, kGreen);
    CDictionary saved;
    // The inner constructor makes a list of one dictionary, the form in which the registry reads
    // its presets.
    saved.set(CString("presets"), TArray<CDictionary>(TNArray<CDictionary>(mine.getDictionary())));
    CPreferences::set(kPref, saved);
    CColorRegistry withPresets(kPref);
    // Compares colours only: the preset is called "Mine", while the current set has no name.
    EXPECT_TRUE(withPresets.getCurrentColorSet().hasSameColors(mine));
    EXPECT_TRUE(withPresets.getCurrentColorSet().getName().isEmpty());
    EXPECT_TRUE(CColorRegistry().getCurrentColorSet().hasSameColors(CColorSet(CString::mEmpty)));
}

TEST_F(CColorRegistryTests, SendsOneNotificationPerChangedColour)
{
    CColorRegistry registry;
    setUp(registry);
    SChangeRecorder recorder(registry);

    registry.setColor(kWave, kForeground, kGreen);
    ASSERT_EQ(recorder.mChanges.size(), 1U);
    EXPECT_EQ(recorder.mChanges[0], (SChange{kWave, kForeground, kGreen}));
    // The notification passes on the caller's own colour object, not a copy.
    EXPECT_EQ(recorder.mChanges[0].mColorRef, &kGreen);
    EXPECT_TRUE(registry.getCurrentColorSet().getColor(kWave, kForeground, CColor::mClear) == kGreen);

    // Every colour ID of every group in group order, with the clear colour for pairs the set lacks.
    recorder.mChanges.clear();
    CColorSet second = registry.getColorSets(true)[1];
    registry.applyColorSet(second);
    EXPECT_EQ(recorder.mChanges, (std::vector<SChange>{
            {kWindow, kBackground, kGreen}, {kWave, kForeground, kBlue}, {kWave, kSelection, CColor::mClear}}));
    EXPECT_TRUE(registry.getCurrentColorSet().hasSameColors(second));
    // Stops the test before the next line would dereference a null pointer.
    ASSERT_NE(registry.getMatchingColorSet(), nullptr);
    EXPECT_EQ(registry.getMatchingColorSet()->getInfo().mPresetID, (UInt32) 'Pre2');

    // Saving a preset, updating and removing one send nothing.
    recorder.mChanges.clear();
    CColorSet& mine = registry.addColorSet(CString("Mine"));
    registry.updateColorSet(mine);
    registry.removeColorSet(mine);
    EXPECT_TRUE(recorder.mChanges.empty());
}

TEST_F(CColorRegistryTests, FindsThePresetInEffect)
{
    CColorRegistry registry;
    setUp(registry);
    // No current set exists yet. Asking for the match has to give the result for one made from
    // Pre1.
    const CColorSet* match = registry.getMatchingColorSet();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->getInfo().mPresetID, (UInt32) 'Pre1');

    // No factory preset defines kSelection, so this one extra colour ends the match.
    registry.setColor(kWave, kSelection, kRed);
    EXPECT_EQ(registry.getMatchingColorSet(), nullptr);
    CColorSet& mine = registry.addColorSet(CString("Mine"));
    // The new preset was made from the current colours, so it matches at once, and the registry
    // returns the stored object itself.
    EXPECT_EQ(registry.getMatchingColorSet(), &mine);

    // A factory preset with the same colours comes first.
    registry.applyColorSet(registry.getColorSets(true)[2]);
    // Pre3 is empty, so it can match only if applying it replaced the current colours, kSelection
    // included, instead of merging into them.
    ASSERT_NE(registry.getMatchingColorSet(), nullptr);
    EXPECT_EQ(registry.getMatchingColorSet()->getInfo().mPresetID, (UInt32) 'Pre3');
}

TEST_F(CColorRegistryTests, KeepsUserPresets)
{
    CColorRegistry registry;
    setUp(registry);
    // Takes the current colours as they are now, with Pre1's red background. The later change to
    // blue must not reach this preset.
    CColorSet& first = registry.addColorSet(CString("First"));
    registry.setColor(kWindow, kBackground, kBlue);
    registry.addColorSet(CString("Second"));
    EXPECT_TRUE(first.getColor(kWindow, kBackground, CColor::mClear) == kRed);

    // A copy handed out shares the stored preset.
    TArray<CColorSet> presets = registry.getColorSets(false);
    ASSERT_EQ(presets.getCount(), 2U);
    CColorSet copy = presets[0];
    // The copy identifies the stored preset, which takes over the current colours. The blue shows
    // through first, the reference to that preset.
    registry.updateColorSet(copy);
    EXPECT_TRUE(first.getColor(kWindow, kBackground, CColor::mClear) == kBlue);

    // Two presets with the same name and colours are equal: the first of them goes.
    CColorSet lookalike(CString("Second"));
    // Built separately, so it shares nothing with the stored "Second" and can be matched only by
    // name and colours.
    lookalike.setColors(registry.getCurrentColorSet());
    registry.removeColorSet(lookalike);
    presets = registry.getColorSets(true);
    // Three factory presets and one user preset remain, the user's last, at index 3.
    ASSERT_EQ(presets.getCount(), 4U);
    EXPECT_EQ(presets[3].getName(), CString("First"));

    // Neither an unknown set nor a factory preset can be removed, so the count stays 4.
    registry.removeColorSet(CColorSet(CString("Unknown")));
    registry.removeColorSet(registry.getColorSets(true)[0]);
    EXPECT_EQ(registry.getColorSets(true).getCount(), 4U);
}

TEST_F(CColorRegistryTests, ReplacesAGroupOfTheSameID)
{
    CColorRegistry registry;
    setUp(registry);
    registry.addColorGroup(kRuler, 0).addColorID(kForeground);
    // The old wave group had position 2 and two colour IDs. The new one moves to position 3 and
    // starts empty, so a single ID afterwards shows that nothing was merged.
    CColorGroup& replaced = registry.addColorGroup(kWave, 3);
    replaced.addColorID(kBackground);

    TArray<CColorGroup> groups = registry.getColorGroups();
    ASSERT_EQ(groups.getCount(), 3U);
    std::vector<UInt32> order;
    for (const CColorGroup& group : groups)
        order.push_back(group.getGroupID());
    EXPECT_EQ(order, (std::vector<UInt32>{kRuler, kWindow, kWave}));
    EXPECT_EQ(groups[2].getColorIDs().getCount(), 1U);
    EXPECT_EQ(groups[2].getColorIDs()[0], kBackground);
}

TEST_F(CColorRegistryTests, SavesAndReloadsEveryPresetAsAUserPreset)
{
    {
        CColorRegistry registry(kPref);
        setUp(registry);
        // Changes the set copied from Pre1, so "Mine" is saved with a red window background and a
        // green selection.
        registry.setColor(kWave, kSelection, kGreen);
        registry.addColorSet(CString("Mine"));
        // Leaves Pre2's colours as the current set, different from those of "Mine".
        registry.applyColorSet(registry.getColorSets(true)[1]);
    }

    CDictionary saved = CPreferences::getDictionary(kPref, CString::mEmpty);
    EXPECT_EQ(saved.getKeyCount(), 2U);
    // Only the user's preset is written; the three factory presets are left out and have to be
    // registered again after loading.
    EXPECT_EQ(saved.getArrayOfDictionaries(CString("presets"), TArray<CDictionary>()).getCount(), 1U);
    EXPECT_TRUE(saved.getDictionary(CString("currentColorSet")).contains(CString("colors")));

    // Nothing but the preference feeds this registry, as setUp has not run for it yet.
    CColorRegistry reloaded(kPref);
    TArray<CColorSet> sets = reloaded.getColorSets(true);
    ASSERT_EQ(sets.getCount(), 1U);
    EXPECT_EQ(sets[0].getName(), CString("Mine"));
    EXPECT_FALSE(sets[0].getInfo().mIsFactoryPreset);
    EXPECT_TRUE(sets[0].getColor(kWave, kSelection, CColor::mClear) == kGreen);
    EXPECT_TRUE(sets[0].getColor(kWindow, kBackground, CColor::mClear) == kRed);

    // The current set came back too, as a user set, although it was applied from a factory preset.
    const CColorSet& current = reloaded.getCurrentColorSet();
    EXPECT_FALSE(current.getInfo().mIsFactoryPreset);
    EXPECT_TRUE(current.getColor(kWindow, kBackground, CColor::mClear) == kGreen);
    EXPECT_TRUE(current.getColor(kWave, kForeground, CColor::mClear) == kBlue);
    // The only preset so far is "Mine", which differs from the current set. Once setUp registers
    // the factory presets, Pre2 matches the loaded colours.
    EXPECT_EQ(reloaded.getMatchingColorSet(), nullptr);
    setUp(reloaded);
    EXPECT_EQ(reloaded.getMatchingColorSet()->getInfo().mPresetID, (UInt32) 'Pre2');
    EXPECT_TRUE(SLogRecorder::getWarnings().empty());
}

TEST_F(CColorRegistryTests, SavesAfterEveryChange)
{
    CColorRegistry registry(kPref);
    setUp(registry);
    registry.getCurrentColorSet();
    EXPECT_FALSE(CPreferences::contains(kPref, CString::mEmpty));     // made on demand, not saved

    registry.setColor(kWave, kSelection, kGreen);
    EXPECT_TRUE(CPreferences::contains(kPref, CString::mEmpty));

    // Removing a set that is not a user preset still saves.
    CPreferences::remove(kPref);
    registry.removeColorSet(CColorSet(CString("Unknown")));
    EXPECT_TRUE(CPreferences::contains(kPref, CString::mEmpty));

    // A registry without a preference saves nothing.
    CPreferences::remove(kPref);
    // Even the explicit save below has nowhere to write.
    CColorRegistry unsaved;
    unsaved.setColor(kWave, kSelection, kGreen);
    unsaved.addColorSet(CString("Mine"));
    unsaved.save();
    EXPECT_FALSE(CPreferences::contains(kPref, CString::mEmpty));
}

TEST_F(CColorRegistryTests, MakesTheCurrentSetOnDemandWhenTheSavedOneIsEmpty)
{
    CDictionary saved;
    saved.set(CString("presets"), TArray<CDictionary>());
    // An empty dictionary has to count as no saved set, not as a set without colours.
    saved.set(CString("currentColorSet"), CDictionary());
    CPreferences::set(kPref, saved);

    CColorRegistry registry(kPref);
    // The factory presets arrive after loading, so the registry cannot choose a current set in its
    // constructor; it has to wait for the first request.
    setUp(registry);
    EXPECT_TRUE(registry.getCurrentColorSet().getColor(kWindow, kBackground, CColor::mClear) == kRed);
    EXPECT_TRUE(SLogRecorder::getWarnings().empty());
}

TEST_F(CColorRegistryTests, IgnoresSavedValuesOfTheWrongTypeWithAWarning)
{
    // Builds one entry of a preset's colour list in the saved layout, so that single values can
    // then be spoiled.
    auto makeEntry = [](const CDictionary& color, UInt32 groupID, UInt16 colorID) {
        CDictionary entry;
        entry.set(CString("groupID"), (SInt64) groupID);
        entry.set(CString("colorID"), colorID);
        entry.set(CString("color"), color);
        return entry;
    };
    CDictionary badComponent = kGreen.getDictionary();
    // Replaces one number with text while the colour's other values stay valid.
    badComponent.set(CString("g"), CString("1.0"));
    CDictionary textIDs;
    textIDs.set(CString("groupID"), CString("WIND"));
    // Neither text nor a fraction is accepted as an ID, so both read as 0 and the blue ends up
    // under the pair (0, 0).
    textIDs.set(CString("colorID"), 2.5);
    textIDs.set(CString("color"), kBlue.getDictionary());
    CDictionary colorAsText = makeEntry(CDictionary(), kRuler, 1);
    colorAsText.set(CString("color"), CString("red"));
    TNArray<CDictionary> colors;
    colors.add(makeEntry(kRed.getDictionary(), kWindow, 7)).add(makeEntry(badComponent, kWindow, 8));
    colors.add(textIDs).add(colorAsText);

    CDictionary preset;
    preset.set(CString("name"), (UInt32) 5);
    preset.set(CString("colors"), colors);
    CDictionary colorsAsText;
    colorsAsText.set(CString("colors"), CString("none"));
    CDictionary saved;
    saved.set(CString("presets"), TArray<CDictionary>(TNArray<CDictionary>(preset).add(colorsAsText)));
    // A number where a dictionary belongs, so the registry has to make its current set itself.
    saved.set(CString("currentColorSet"), (SInt32) 1);
    CPreferences::set(kPref, saved);

    // Each value of the wrong type counts as absent.
    CColorRegistry registry(kPref);
    TArray<CColorSet> sets = registry.getColorSets(true);
    ASSERT_EQ(sets.getCount(), 2U);
    const CColorSet& read = sets[0];
    EXPECT_TRUE(read.getName().isEmpty());
    // The intact entry is read although its neighbours are damaged.
    EXPECT_TRUE(read.getColor(kWindow, 7, CColor::mClear) == kRed);
    const CColor& withoutGreen = read.getColor(kWindow, 8, CColor::mClear);
    // Only the damaged component falls back to 0. The hue of 120 is read from its own value, not
    // worked out from the components.
    EXPECT_EQ(withoutGreen.getGreen(), 0.0f);
    EXPECT_EQ(withoutGreen.getHue(), 120.0f);
    EXPECT_TRUE(read.getColor(0, 0, CColor::mClear) == kBlue);
    // The entry still exists, with the colour an empty dictionary gives; a missing entry would
    // return the fallback, red.
    EXPECT_TRUE(read.getColor(kRuler, 1, kRed) == CColor(CDictionary()));
    EXPECT_TRUE(sets[1].hasSameColors(CColorSet(CString::mEmpty)));
    // There are no factory presets here, so the current set is a copy of the first user preset.
    EXPECT_TRUE(registry.getCurrentColorSet().hasSameColors(read));
    // name, g, groupID, colorID, color, colors, currentColorSet
    EXPECT_EQ(SLogRecorder::getWarnings().size(), 7U);
    for (const std::string& warning : SLogRecorder::getWarnings())
        EXPECT_NE(warning.find("when reading colour settings"), std::string::npos) << warning;

    // A preference that is not a dictionary at all reads as empty.
    CPreferences::set(SStringPref(kPref.mKeyString, CString::mEmpty), CString("colours"));
    CColorRegistry fromText(kPref);
    EXPECT_EQ(fromText.getColorSets(true).getCount(), 0U);
}

TEST_F(CColorRegistryTests, LetsObserversChangeColoursWhileTheyAreNotified)
{
    CColorRegistry registry;
    setUp(registry);
    // State handed to the observer as user data. mHasChanged makes it change the colour only once;
    // otherwise its own change would notify it again without end.
    struct SContext {
        CColorRegistry& mRegistry;
        std::vector<std::string> mSeen;
        bool mHasChanged;
    } context{registry, {}, false};
    auto observe = [](const CString&, CNotificationCenter::SenderRef, const CDictionary& info, void* userData) {
        auto& context = *static_cast<SContext*>(userData);
        const auto* color = static_cast<const CColor*>(*info.getItemRef(CColorRegistry::mColorKey));
        context.mSeen.push_back(std::string(color->getDescription().getCString()));
        // Changing the pair being announced and then saving the change into the applied preset releases the
        // colours that the preset and the current set shared when the send began.
        if (!context.mHasChanged && (info.getUInt32(CColorRegistry::mColorIDKey, 0) == kBackground)) {
            context.mHasChanged = true;
            context.mRegistry.setColor(kWindow, kBackground, kBlue);
            CColorSet applied = context.mRegistry.getColorSets(true)[1];
            // Writes the changed current colours into the preset being applied, while the outer
            // notification is still under way.
            context.mRegistry.updateColorSet(applied);
        }
    };
    CNotificationCenter::mStandard.registerObserver(CColorRegistry::mColorChangedNotificationName, &registry,
            {&context, observe, &context});
    // Registered after the observer, so the recorder hears of the observer's nested change to blue
    // before it receives the outer green.
    SChangeRecorder recorder(registry);

    registry.applyColorSet(registry.getColorSets(true)[1]);
    // The context is a local variable and does not unregister itself as the recorder does.
    CNotificationCenter::mStandard.unregisterObserver(&context);
    // The two indexed checks below need at least two entries.
    ASSERT_GE(recorder.mChanges.size(), 2U);
    EXPECT_EQ(recorder.mChanges[0], (SChange{kWindow, kBackground, kBlue}));     // the observer's own change
    // The recorder reads this colour after the nested change, so the sender must keep it alive and
    // unchanged until every observer has been called.
    EXPECT_EQ(recorder.mChanges[1], (SChange{kWindow, kBackground, kGreen}));    // the applied colour, intact
    // Window green, the nested window blue, then wave foreground and wave selection make 4.
    EXPECT_EQ(context.mSeen.size(), 4U);
}
