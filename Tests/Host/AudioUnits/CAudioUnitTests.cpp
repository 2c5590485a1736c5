/*
 * Drives CAudioUnit from outside as a host would: formats and a callback are set, the unit is
 * initialised, and constant input is pulled through it so that one output sample tells the gain.
 * State travels between units as a class info dictionary whose "data" entry holds Turtle, and the
 * tests alter single entries to see what is refused. A second group reads and sets parameters,
 * mostly on units that never run. Objects from create and copy calls are reference counted and
 * released by hand. Tests that need the swh-lv2 plug-ins skip themselves when these are absent.
 */
#include "CAudioUnit.h"

#include "CAudioComponent.h"
#include "CPropertyListDictionary.h"
#include "CPropertyListObject.h"
#include "LV2TestBundles.h"
#include "SLV2World.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Host::CAudioUnit;

namespace {

// Gives null when the plug-in is not found. The swh-lv2 tests turn that into a skip, while those
// on the test bundles' own plug-ins fail.
const Host::CAudioComponent* sFindURI(const std::string& uri)
{
    sUseLV2TestBundles();
    return sFindLV2Component(uri);
}

// Describes 32-bit float samples with one buffer per channel. That is why the sizes per packet and
// per frame stay at 4 bytes whatever the channel count: two channels mean two buffers of 4-byte
// frames, not one of 8-byte frames.
Host::SAudioStreamBasicDescription sFloatFormat(uint32_t channels, double rate = 48000.0)
{
    return {rate, Host::CAudioConverter::kFormatLinearPCM, 0x29, 4, 1, 4, channels, 32, 0};
}

// A unit rendering constant channels, pulled through its callback.
struct SRenderedUnit {
    SRenderedUnit(const Host::CAudioComponent& component, std::vector<float> levels) :
        mUnit(component), mLevels(std::move(levels))
    {
    }

    // Both formats have to be set before initialize, because an initialised unit refuses them with
    // kInitializedError. The first status that is not 0 is returned and the later steps are left
    // undone. The number of levels decides the channel count on both sides.
    int32_t setUp()
    {
        uint32_t channels = (uint32_t) mLevels.size();
        if (int32_t status = mUnit.setStreamFormat(CAudioUnit::kScopeInput, sFloatFormat(channels)); status != 0)
            return status;
        if (int32_t status = mUnit.setStreamFormat(CAudioUnit::kScopeOutput, sFloatFormat(channels)); status != 0)
            return status;
        // The unit keeps this object's address as the callback's context, so the object must not
        // be moved or copied elsewhere while the unit can still render.
        mUnit.setRenderCallback(sInput, this);
        return mUnit.initialize();
    }
    // The first sample of each channel of a render of that many frames.
    std::vector<float> render(uint32_t frames, int32_t* status = nullptr)
    {
        // Filling with -9 makes an output that the unit did not write stand out, since no test
        // expects that value. At least one frame is needed, as samples 0 and frames - 1 are both
        // read below.
        std::vector<std::vector<float>> outputs(mLevels.size(), std::vector<float>(frames, -9.0f));
        Host::CAudioBufferListStorage storage((uint32_t) outputs.size());
        Host::SAudioBufferList& list = *storage.get();
        for (size_t channel = 0; channel < outputs.size(); channel++)
            list.mBuffers[channel] = {1, frames * 4, outputs[channel].data()};
        uint32_t flags = 0;
        int32_t result = mUnit.render(flags, {0.0, Host::SAudioTimeStamp::kSampleTimeValid}, 0, frames, list);
        if (status != nullptr)
            *status = result;
        std::vector<float> first;
        for (size_t channel = 0; channel < outputs.size(); channel++) {
            first.push_back(outputs[channel][0]);
            // Constant input through a plain gain or matrix gives constant output, so comparing
            // the two ends catches a render that stopped early or changed its gain midway. It
            // would not suit a plug-in with a delay or a ramp.
            EXPECT_EQ(outputs[channel][0], outputs[channel][frames - 1]);
            EXPECT_EQ(list.mBuffers[channel].mDataByteSize, frames * 4);
        }
        return first;
    }

    // Answers the unit's pull for input by pointing the buffers at this object's own samples
    // instead of copying into the memory they came with. It relies on data having no more buffers
    // than there are levels, which holds because setUp derives the channel count from the levels.
    static int32_t sInput(void* context, uint32_t&, const Host::SAudioTimeStamp&, uint32_t, uint32_t frames,
                          Host::SAudioBufferList& data)
    {
        auto* unit = static_cast<SRenderedUnit*>(context);
        unit->mInputs.assign(unit->mLevels.size(), {});
        for (uint32_t channel = 0; channel < data.mNumberBuffers; channel++) {
            unit->mInputs[channel].assign(frames, unit->mLevels[channel]);
            data.mBuffers[channel] = {1, frames * 4, unit->mInputs[channel].data()};
        }
        return 0;
    }

    CAudioUnit mUnit;
    std::vector<float> mLevels;
    // Input samples of the latest pull. They are a member because the unit reads them after sInput
    // has returned, when a local vector would be gone. The next pull replaces them, so earlier
    // pointers are then no longer valid.
    std::vector<std::vector<float>> mInputs;
};

const Host::CText* sText(const char* text)
{
    // The caller owns the text and has to release it. The length comes from strlen, so the text
    // ends at its first zero byte.
    return Host::CText::createWithBytes(text, std::strlen(text), Host::kTextEncodingUTF8);
}

// A copy of the class info with one value replaced.
Host::CPropertyListDictionary* sWith(const Host::CPropertyListDictionary& classInfo, const char* key,
                                     const Host::CPropertyListObject* value)
{
    // Working on a copy leaves the given class info as it was, so one good dictionary can serve a
    // whole row of cases. The caller releases the copy.
    Host::CPropertyListDictionary* copy = classInfo.createCopy();
    const Host::CText* text = sText(key);
    copy->setObject(*text, *value);
    text->release();
    // Gives up the caller's reference to the value, which lets callers pass a freshly created
    // object straight in. Passing one value to two calls would release it twice.
    value->release();
    return copy;
}

// ClassInfo of the amplifier at that gain, in the Turtle that lilv reads.
Host::CPropertyListDictionary* sAmpClassInfo(const Host::CAudioComponent& amp, double gain)
{
    CAudioUnit unit(amp);
    Host::CPropertyListDictionary* preset = nullptr;
    std::string turtle = sLV2AmpGainTurtle(gain);
    unit.initialize();
    EXPECT_EQ(unit.copyClassInfo(preset), 0);
    // Just the "data" entry is swapped. The type, subtype and manufacturer stay those that the
    // unit itself wrote, so the result still names the amplifier.
    Host::CPropertyListDictionary* classInfo =
            sWith(*preset, "data", Host::CPropertyListData::create(turtle.data(), turtle.size()));
    preset->release();
    return classInfo;
}

} // namespace

// A gain of 6 dB is a factor of 10^(6/20) = 1.99526, so 0.5 becomes 0.99763. The state is given
// before initialize, which shows that the unit holds it until an instance exists.
TEST(CAudioUnitTests, TheAmplifierAtSixDecibelsMakesHalfIntoAlmostOne)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    SRenderedUnit rendered(*amp, {0.5f});
    Host::CPropertyListDictionary* classInfo = sAmpClassInfo(*amp, 6.0);
    EXPECT_EQ(rendered.mUnit.setClassInfo(*classInfo), 0);
    classInfo->release();
    ASSERT_EQ(rendered.setUp(), 0);
    // 4096 frames is the largest slice a unit takes by default, as the test of refusals below
    // confirms, so this renders at the very limit.
    EXPECT_NEAR(rendered.render(4096)[0], 0.99763f, 1e-5);

    // The state outlives the instance.
    EXPECT_EQ(rendered.mUnit.uninitialize(), 0);
    ASSERT_EQ(rendered.mUnit.initialize(), 0);
    // A short, odd count checks that the gain does not depend on the slice size of the earlier
    // run.
    EXPECT_NEAR(rendered.render(17)[0], 0.99763f, 1e-5);
}

// Mid is half the sum and side half the difference: (0.5 + 0.25) / 2 = 0.375 and (0.5 - 0.25) / 2
// = 0.125. Unequal inputs are needed, since equal ones would give a side of 0 and hide swapped or
// missing channels.
TEST(CAudioUnitTests, TheStereoToMSMatrixMakesMidAndSide)
{
    const Host::CAudioComponent* matrix = sFindURI(kSWHMatrixURI);
    if (matrix == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    SRenderedUnit rendered(*matrix, {0.5f, 0.25f});
    std::vector<Host::SAudioChannelInfo> infos;
    EXPECT_EQ(rendered.mUnit.getSupportedNumChannels(infos), 0);
    // A single entry means that two in and two out is the one layout offered, and it matches the
    // two levels given above.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].mInChannels, 2);
    EXPECT_EQ(infos[0].mOutChannels, 2);
    ASSERT_EQ(rendered.setUp(), 0);
    std::vector<float> output = rendered.render(1024);
    EXPECT_NEAR(output[0], 0.375f, 1e-6);
    EXPECT_NEAR(output[1], 0.125f, 1e-6);
}

TEST(CAudioUnitTests, ClassInfoRoundTripsAndAnotherUnitsIsRefused)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CAudioUnit unit(*amp);
    Host::CPropertyListDictionary* classInfo = nullptr;
    // A unit that never ran answers its defaults (0 dB here).
    ASSERT_EQ(unit.copyClassInfo(classInfo), 0);
    // The state is tried on a second unit because the first one never runs. An output equal to the
    // 0.5 put in shows that the saved gain was 0 dB.
    SRenderedUnit defaults(*amp, {0.5f});
    ASSERT_EQ(defaults.mUnit.setClassInfo(*classInfo), 0);
    ASSERT_EQ(defaults.setUp(), 0);
    EXPECT_NEAR(defaults.render(64)[0], 0.5f, 1e-6);
    // copyClassInfo hands over a reference each time, so the dictionary is released before the
    // same pointer receives the next one.
    classInfo->release();
    Host::CPropertyListDictionary* loud = sAmpClassInfo(*amp, 6.0);
    ASSERT_EQ(unit.setClassInfo(*loud), 0);
    // Kept while uninitialised, and answered from there.
    ASSERT_EQ(unit.copyClassInfo(classInfo), 0);
    // Takes the state through two units: set on one that is not initialised, copied out again,
    // then set on this one and heard at 6 dB.
    SRenderedUnit again(*amp, {0.5f});
    ASSERT_EQ(again.mUnit.setClassInfo(*classInfo), 0);
    ASSERT_EQ(again.setUp(), 0);
    EXPECT_NEAR(again.render(64)[0], 0.99763f, 1e-5);

    struct SCase {
        const char* mKey;
        const Host::CPropertyListObject* mValue;
    };
    const Host::CText* elsewhere = sText("elsewhere");
    std::string otherTurtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "<urn:x> a pset:Preset ; lv2:appliesTo <urn:sonarium-tests:acme-delay> .\n";
    // Each case spoils one entry of a class info that was accepted just above: a wrong subtype, a
    // wrong manufacturer, a text where the type's number belongs, data that is not Turtle, and
    // valid Turtle for another plug-in. The values are all created before the first round, and
    // sWith releases each in its own round.
    for (const SCase& entry : {SCase{"subtype", Host::CPropertyListNumber::createSInt64(1)},
                               SCase{"manufacturer", Host::CPropertyListNumber::createSInt64(2)},
                               SCase{"type", Host::CPropertyListString::createWithText(*elsewhere)},
                               SCase{"data", Host::CPropertyListData::create("not turtle ][", 13)},
                               SCase{"data", Host::CPropertyListData::create(otherTurtle.data(),
                                                                             otherTurtle.size())}}) {
        Host::CPropertyListDictionary* other = sWith(*classInfo, entry.mKey, entry.mValue);
        EXPECT_EQ(unit.setClassInfo(*other), CAudioUnit::kInvalidPropertyValueError) << entry.mKey;
        other->release();
    }
    elsewhere->release();
    loud->release();
    classInfo->release();
}

// Presets come from the user's folders: lv2:appliesTo may hold anything Turtle can say.
TEST(CAudioUnitTests, AStateThatAppliesToSomethingOtherThanAPluginIsRefused)
{
    const char* const uri = "urn:sonarium-tests:acme-delay";
    const Host::CAudioComponent* delay = sFindURI(uri);
    ASSERT_NE(delay, nullptr);
    const Host::SAudioComponentDescription& description = delay->getDescription();
    // The class info is built by hand from the component's description, so no running instance is
    // needed to obtain a valid one.
    Host::CPropertyListDictionary* base = Host::CPropertyListDictionary::create();
    Host::CPropertyListDictionary* typed =
            sWith(*base, "type", Host::CPropertyListNumber::createSInt64(description.mType));
    Host::CPropertyListDictionary* subtyped =
            sWith(*typed, "subtype", Host::CPropertyListNumber::createSInt64(description.mSubtype));
    Host::CPropertyListDictionary* classInfo =
            sWith(*subtyped, "manufacturer", Host::CPropertyListNumber::createSInt64(description.mManufacturer));
    // Every sWith call returned a separate copy, so the steps on the way can go while classInfo
    // stays whole.
    for (Host::CPropertyListDictionary* step : {base, typed, subtyped})
        step->release();
    const std::string head = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "<urn:x> a pset:Preset ";
    const int32_t refused = CAudioUnit::kInvalidPropertyValueError;
    struct SCase {
        std::string mAppliesTo;
        int32_t mStatus;
    };
    // The first case is the control: a plain URI node is accepted. The same URI inside a list or
    // as a quoted string is refused, as are a blank node and a number, so it is the kind of node
    // that counts and not just its text.
    for (const SCase& entry : {SCase{"; lv2:appliesTo <" + std::string(uri) + ">", 0},
                               SCase{"; lv2:appliesTo ( <" + std::string(uri) + "> )", refused},
                               SCase{"; lv2:appliesTo \"" + std::string(uri) + "\"", refused},
                               SCase{"; lv2:appliesTo [ a lv2:Plugin ]", refused},
                               SCase{"; lv2:appliesTo 7", refused}, SCase{"", refused}}) {
        std::string turtle = head + entry.mAppliesTo + " .\n";
        Host::CPropertyListDictionary* preset =
                sWith(*classInfo, "data", Host::CPropertyListData::create(turtle.data(), turtle.size()));
        // A new unit for each case keeps the state accepted in the first from influencing the
        // later ones.
        CAudioUnit unit(*delay);
        EXPECT_EQ(unit.setClassInfo(*preset), entry.mStatus) << entry.mAppliesTo;
        preset->release();
    }
    classInfo->release();
}

// A user's bundle may give a preset a second lv2:appliesTo; lilv takes a text, which its model orders first, as
// the state's plug-in. Such a preset is not listed; the others are.
TEST(CAudioUnitTests, AFactoryPresetWhoseStateIsOfNoPluginIsNotListed)
{
    const Host::CAudioComponent* delay = sFindURI("urn:sonarium-tests:acme-delay");
    ASSERT_NE(delay, nullptr);
    STemporaryFolder folder("lv2presets");
    sWriteLV2Bundle(folder.mPath, "presets",
                    "<urn:sonarium-tests:fine> a pset:Preset ; lv2:appliesTo <urn:sonarium-tests:acme-delay> ;"
                    " rdfs:label \"Fine\" .\n"
                    "<urn:sonarium-tests:two> a pset:Preset ; lv2:appliesTo <urn:sonarium-tests:acme-delay>, \"two\" ;"
                    " rdfs:label \"Two\" .\n");
    Host::SLV2World& world = Host::SLV2World::get();
    {
        // The world is shared, so its lock is held while the bundle is added. The block ends
        // before the unit is used: std::mutex cannot be locked twice by one thread, and a call
        // that takes mLock itself would hang in here.
        std::lock_guard<std::mutex> lock(world.mLock);
        // lilv wants a bundle's URI to end in a slash, so the one after presets.lv2 has to stay.
        // The node belongs to the caller and is freed once the bundle is loaded.
        LilvNode* bundle = lilv_new_file_uri(world.mWorld, nullptr, (folder.mPath + "/presets.lv2/").c_str());
        lilv_world_load_bundle(world.mWorld, bundle);
        lilv_node_free(bundle);
    }
    CAudioUnit unit(*delay);
    std::vector<Host::SAudioUnitPreset> presets;
    ASSERT_EQ(unit.getFactoryPresets(presets), 0);
    // Both presets apply to the delay, yet one is listed. The listed one must also load, which the
    // last check makes sure of.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].mName, "Fine");
    EXPECT_EQ(unit.setPresentPreset(presets[0]), 0);
}

TEST(CAudioUnitTests, AFactoryPresetOfABundleIsChosenByNumber)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    SRenderedUnit rendered(*amp, {0.5f});
    std::vector<Host::SAudioUnitPreset> presets;
    ASSERT_EQ(rendered.mUnit.getFactoryPresets(presets), 0);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].mNumber, 0);
    EXPECT_EQ(presets[0].mName, "Loud");
    // Presets are chosen by number. With one preset listed as 0, number 1 is the first that does
    // not exist.
    EXPECT_EQ(rendered.mUnit.setPresentPreset({1, ""}), CAudioUnit::kInvalidPropertyValueError);
    ASSERT_EQ(rendered.mUnit.setPresentPreset({0, ""}), 0);
    ASSERT_EQ(rendered.setUp(), 0);
    // The preset's gain is heard as 0.5 turning into 0.99763, the same 6 dB as in the tests that
    // write their own Turtle.
    EXPECT_NEAR(rendered.render(256)[0], 0.99763f, 1e-5);
    Host::CPropertyListDictionary* classInfo = nullptr;
    ASSERT_EQ(rendered.mUnit.copyClassInfo(classInfo), 0);
    const Host::CText* key = sText("name");
    // The state saved after choosing a preset carries that preset's name, so a host can show it
    // after a reload. The text is borrowed from classInfo, which is why the dictionary is released
    // last.
    const Host::CPropertyListString* name = classInfo->getObject(*key)->getAs<Host::CPropertyListString>();
    ASSERT_NE(name, nullptr);
    const Host::CText* loud = sText("Loud");
    EXPECT_EQ(name->getText().compare(*loud, 0), 0);
    loud->release();
    key->release();
    classInfo->release();
}

TEST(CAudioUnitTests, FormatsFramesAndStatesThatAreNotServedAreRefused)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    SRenderedUnit rendered(*amp, {0.5f});
    int32_t status = 0;
    // Nothing has been set up yet. The helper's own checks still hold here because they ask for
    // equal samples and unchanged buffer sizes, not for any particular level.
    rendered.render(16, &status);
    EXPECT_EQ(status, CAudioUnit::kUninitializedError);
    Host::SAudioStreamBasicDescription interleaved = sFloatFormat(1);
    // Clears bit 0x20 of the 0x29 that sFloatFormat sets, leaving the rest alone, so the layout is
    // the sole reason for the refusal.
    interleaved.mFormatFlags = 0x9;
    EXPECT_EQ(rendered.mUnit.setStreamFormat(CAudioUnit::kScopeInput, interleaved),
              CAudioUnit::kFormatNotSupportedError);
    EXPECT_EQ(rendered.mUnit.setStreamFormat(CAudioUnit::kScopeInput, sFloatFormat(2)),
              CAudioUnit::kFormatNotSupportedError);
    // Each rate is fine by itself, so both calls succeed. The clash of 44100 with 48000 is found
    // by initialize, once both sides are known.
    EXPECT_EQ(rendered.mUnit.setStreamFormat(CAudioUnit::kScopeOutput, sFloatFormat(1, 44100.0)), 0);
    EXPECT_EQ(rendered.mUnit.setStreamFormat(CAudioUnit::kScopeInput, sFloatFormat(1, 48000.0)), 0);
    EXPECT_EQ(rendered.mUnit.initialize(), CAudioUnit::kFormatNotSupportedError);
    // Sets both sides to 48000 and succeeds, which shows that the failed initialize left the unit
    // uninitialised and open to new formats.
    ASSERT_EQ(rendered.setUp(), 0);
    EXPECT_EQ(rendered.mUnit.setStreamFormat(CAudioUnit::kScopeInput, sFloatFormat(1)), CAudioUnit::kInitializedError);
    uint32_t frames = 0;
    EXPECT_EQ(rendered.mUnit.getMaximumFramesPerSlice(frames), 0);
    EXPECT_EQ(frames, 4096u);
    // Room for 8192 frames, so the refusal of 4097 below comes from the limit of 4096 and not from
    // a buffer that is too small.
    std::vector<float> output(8192);
    Host::SAudioBufferList list{1, {{1, 8192 * 4, output.data()}}};
    uint32_t flags = 0;
    EXPECT_EQ(rendered.mUnit.render(flags, {0.0, 1}, 0, 4097, list), CAudioUnit::kTooManyFramesToProcessError);
    EXPECT_EQ(rendered.mUnit.render(flags, {0.0, 1}, 1, 16, list), CAudioUnit::kInvalidElementError);
    // Starts at a value that is no valid tail, so the 0 checked below must have been written by
    // the call.
    double tail = -1.0;
    EXPECT_EQ(rendered.mUnit.getTailTime(tail), 0);
    EXPECT_EQ(tail, 0.0);
}

namespace {

using Info = Host::SAudioUnitParameterInfo;

// Parameters are numbered from 0 without gaps, so the index in the result is also the number to
// pass to getParameter and setParameter.
std::vector<Info> sInfos(const CAudioUnit& unit)
{
    uint32_t count = 0;
    EXPECT_EQ(unit.getParameterCount(count), 0);
    std::vector<Info> infos(count);
    for (uint32_t parameter = 0; parameter < count; parameter++)
        EXPECT_EQ(unit.getParameterInfo(parameter, infos[parameter]), 0);
    return infos;
}

float sValue(const CAudioUnit& unit, uint32_t parameter)
{
    // The start value of -1 is what comes back, along with a failed check, if the call fails
    // without writing a value.
    float value = -1.0f;
    EXPECT_EQ(unit.getParameter(parameter, value), 0);
    return value;
}

// Compares floats exactly, since the expected values are given as they should be stored. A NaN in
// a range or default would fail here too, because NaN equals nothing, itself included. The symbol
// is printed to tell which control of a table went wrong.
void sExpectInfo(const Info& info, const Info& expected)
{
    EXPECT_EQ(info.mName, expected.mName);
    EXPECT_EQ(info.mSymbol, expected.mSymbol);
    EXPECT_EQ(info.mMinimum, expected.mMinimum) << expected.mSymbol;
    EXPECT_EQ(info.mMaximum, expected.mMaximum) << expected.mSymbol;
    EXPECT_EQ(info.mDefault, expected.mDefault) << expected.mSymbol;
    EXPECT_EQ(info.mFlags, expected.mFlags) << expected.mSymbol;
    EXPECT_EQ(info.mScalePoints, expected.mScalePoints) << expected.mSymbol;
    EXPECT_EQ(info.mUnitSymbol, expected.mUnitSymbol) << expected.mSymbol;
}

} // namespace

TEST(CAudioUnitParameterTests, TheAmplifierHasOneGainFromMinusToPlusSeventy)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CAudioUnit unit(*amp);
    std::vector<Info> infos = sInfos(unit);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].mSymbol, "gain");
    EXPECT_EQ(infos[0].mMinimum, -70.0f);
    EXPECT_EQ(infos[0].mMaximum, 70.0f);
    // Before anything is set, the value in force is the default.
    EXPECT_EQ(sValue(unit, 0), infos[0].mDefault);
    // With one parameter, number 1 is the first past the end, and reading its info, reading its
    // value and setting it are each refused.
    Info outside;
    EXPECT_EQ(unit.getParameterInfo(1, outside), CAudioUnit::kParameterError);
    float value = 0.0f;
    EXPECT_EQ(unit.getParameter(1, value), CAudioUnit::kParameterError);
    EXPECT_EQ(unit.setParameter(1, 0.0f), CAudioUnit::kParameterError);
}

TEST(CAudioUnitParameterTests, TheFourKindsOfControlAreReadWithoutAnInstance)
{
    const Host::CAudioComponent* controls = sFindURI(kLV2ControlsURI);
    ASSERT_NE(controls, nullptr);
    CAudioUnit unit(*controls);
    std::vector<Info> infos = sInfos(unit);
    // Rows follow the field order of the info: name, symbol, minimum, maximum, default, flags,
    // scale points, unit. They also fix the order of the parameters, which must be the same in the
    // unit.
    const Info expected[] = {
            {"Bypass", "bypass", 0.0f, 1.0f, 1.0f, Info::kFlagToggled, {}, ""},
            {"Mode", "mode", 0.0f, 2.0f, 1.0f, Info::kFlagEnumeration,
             {{0.0f, "Narrow"}, {1.0f, "Middle"}, {2.0f, "Wide"}}, ""},
            {"Steps", "steps", 0.0f, 10.0f, 5.0f, Info::kFlagInteger, {}, ""},
            {"Frequency", "frequency", 20.0f, 20000.0f, 1000.0f, Info::kFlagLogarithmic, {}, "Hz"}};
    ASSERT_EQ(infos.size(), std::size(expected));
    for (size_t parameter = 0; parameter < infos.size(); parameter++) {
        sExpectInfo(infos[parameter], expected[parameter]);
        EXPECT_EQ(sValue(unit, (uint32_t) parameter), expected[parameter].mDefault);
    }
    // A unit of code-less Turtle never runs.
    EXPECT_EQ(unit.initialize(), CAudioUnit::kFailedInitializationError);
}

TEST(CAudioUnitParameterTests, SetValuesAreClampedAndIntegersRounded)
{
    const Host::CAudioComponent* controls = sFindURI(kLV2ControlsURI);
    ASSERT_NE(controls, nullptr);
    CAudioUnit unit(*controls);
    struct SCase {
        uint32_t mParameter;
        float mSet;
        float mExpected;
    };
    // Values outside the range go to its nearest end: 7 becomes 1 for parameter 0. The integer
    // parameter 2 rounds halves up, 6.5 to 7 where rounding to even would give 6, and 10.6 still
    // ends at its maximum of 10. Parameter 3 keeps the fraction of 440.5. NaN has no nearest end
    // and becomes the minimum, 20. Out-of-range values are corrected, not refused, so the status
    // is 0 throughout.
    const SCase cases[] = {{0, 0.0f, 0.0f},       {0, 7.0f, 1.0f},         {1, 2.0f, 2.0f},
                           {1, -3.0f, 0.0f},      {2, 3.4f, 3.0f},         {2, 6.5f, 7.0f},
                           {2, 10.6f, 10.0f},     {2, -0.4f, 0.0f},        {3, 440.5f, 440.5f},
                           {3, 1.0f, 20.0f},      {3, 1e9f, 20000.0f},     {3, std::nanf(""), 20.0f}};
    for (const SCase& entry : cases) {
        EXPECT_EQ(unit.setParameter(entry.mParameter, entry.mSet), 0);
        EXPECT_EQ(sValue(unit, entry.mParameter), entry.mExpected) << entry.mParameter << " " << entry.mSet;
    }
}

TEST(CAudioUnitParameterTests, HostileControlsGetNamesAndRangesThatHold)
{
    sUseLV2TestBundles();
    const Host::CAudioComponent* names = sFindLV2Component(kLV2HostileNamesURI);
    const Host::CAudioComponent* ranges = sFindLV2Component(kLV2HostileRangesURI);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(ranges, nullptr);

    // The unit is a temporary that is gone after this line. The infos are returned by value and
    // own their texts, so they can be read afterwards.
    std::vector<Info> nameInfos = sInfos(CAudioUnit(*names));
    ASSERT_EQ(nameInfos.size(), 4u);
    EXPECT_EQ(nameInfos[0].mName, "nameless");
    EXPECT_EQ(nameInfos[1].mName, "Two\nLines");
    ASSERT_EQ(nameInfos[1].mScalePoints.size(), 2u);
    EXPECT_EQ(nameInfos[1].mScalePoints[0].second, "Up\nDown");
    // Kept as the bytes they are, for the interface to escape.
    EXPECT_EQ(nameInfos[1].mScalePoints[1].second, "Bad \xED\xA0\x80 byte");
    // These bytes are not valid UTF-8, and they must come through unchanged. Code that displays a
    // name therefore cannot assume valid UTF-8 or a single line.
    EXPECT_EQ(nameInfos[2].mName, "Bad \xED\xBF\xBF name");
    EXPECT_EQ(nameInfos[2].mUnitSymbol, "furlong");
    EXPECT_EQ(nameInfos[3].mUnitSymbol, "wb");

    CAudioUnit unit(*ranges);
    std::vector<Info> rangeInfos = sInfos(unit);
    // Whatever the Turtle says, each row has a minimum below its maximum and a default within
    // them. Without a usable default the minimum stands in: 2 for the range 2 to 8, and -4 for -4
    // to 4. Clamping in setParameter depends on such a range.
    const Info expected[] = {{"Inverted", "inverted", 0.0f, 1.0f, 1.0f, 0, {}, ""},
                             {"No Default", "no_default", 2.0f, 8.0f, 2.0f, 0, {}, ""},
                             {"NaN Default", "nan_default", -4.0f, 4.0f, -4.0f, 0, {}, ""},
                             {"NaN Minimum", "nan_minimum", 0.0f, 1.0f, 1.0f, 0, {}, ""},
                             {"Outside", "outside", 0.0f, 10.0f, 10.0f, 0, {}, ""},
                             {"No Range", "no_range", 0.0f, 1.0f, 0.0f, 0, {}, ""}};
    ASSERT_EQ(rangeInfos.size(), std::size(expected));
    for (size_t parameter = 0; parameter < rangeInfos.size(); parameter++) {
        sExpectInfo(rangeInfos[parameter], expected[parameter]);
        EXPECT_EQ(sValue(unit, (uint32_t) parameter), expected[parameter].mDefault);
    }
}

TEST(CAudioUnitParameterTests, ControlsPastTheMaximumAreCountedNotListed)
{
    const Host::CAudioComponent* many = sFindURI(kLV2ManyControlsURI);
    ASSERT_NE(many, nullptr);
    CAudioUnit unit(*many);
    uint32_t count = 0, leftOut = 0;
    EXPECT_EQ(unit.getParameterCount(count, &leftOut), 0);
    EXPECT_EQ(count, CAudioUnit::kMaximumParameterCount);
    // The listed and left-out counts together make up the plug-in's total, so a host can tell the
    // user how many controls are missing.
    EXPECT_EQ(leftOut, kLV2ManyControlsCount - CAudioUnit::kMaximumParameterCount);
    Info last;
    // Checks both sides of the limit: count - 1 is the last parameter that answers, and count
    // itself is refused.
    EXPECT_EQ(unit.getParameterInfo(count - 1, last), 0);
    EXPECT_EQ(last.mName, "Control 9999");
    EXPECT_EQ(sValue(unit, count - 1), 0.5f);
    EXPECT_EQ(unit.getParameterInfo(count, last), CAudioUnit::kParameterError);
}

TEST(CAudioUnitParameterTests, ARenderUsesTheValueSetAndStatesCarryIt)
{
    const Host::CAudioComponent* amp = sFindURI(kSWHAmpURI);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    SRenderedUnit rendered(*amp, {0.5f});
    ASSERT_EQ(rendered.setUp(), 0);
    EXPECT_NEAR(rendered.render(64)[0], 0.5f, 1e-6);
    // Set between two renders without initialising again, so the change has to reach the running
    // instance.
    EXPECT_EQ(rendered.mUnit.setParameter(0, 6.0f), 0);
    EXPECT_NEAR(rendered.render(64)[0], 0.99763f, 1e-5);

    // Saved from the running unit, restored into one stopped and one running.
    Host::CPropertyListDictionary* classInfo = nullptr;
    ASSERT_EQ(rendered.mUnit.copyClassInfo(classInfo), 0);
    CAudioUnit stopped(*amp);
    SRenderedUnit running(*amp, {0.5f});
    ASSERT_EQ(running.setUp(), 0);
    // The same state goes to a unit without an instance and to one that is running. Both must
    // report 6 dB at once, and the running one is then heard to use it.
    for (CAudioUnit* unit : {&stopped, &running.mUnit}) {
        ASSERT_EQ(unit->setClassInfo(*classInfo), 0);
        EXPECT_EQ(sValue(*unit, 0), 6.0f);
    }
    classInfo->release();
    EXPECT_NEAR(running.render(64)[0], 0.99763f, 1e-5);

    // A value set while stopped is what the state and the next run hold, over the state kept before.
    EXPECT_EQ(stopped.setParameter(0, -6.0f), 0);
    // The stopped unit still holds the 6 dB state from the loop above. The copy must say -6, so
    // saving has to merge later parameter changes into the kept state.
    ASSERT_EQ(stopped.copyClassInfo(classInfo), 0);
    CAudioUnit copy(*amp);
    ASSERT_EQ(copy.setClassInfo(*classInfo), 0);
    classInfo->release();
    EXPECT_EQ(sValue(copy, 0), -6.0f);
    EXPECT_EQ(rendered.mUnit.uninitialize(), 0);
    EXPECT_EQ(rendered.mUnit.setParameter(0, -6.0f), 0);
    ASSERT_EQ(rendered.mUnit.initialize(), 0);
    // The expected level is 0.5 * 10^(-6/20), about 0.2506. The value was set between uninitialize
    // and initialize, so the new instance must start from it and not from the 6 dB of the earlier
    // run.
    EXPECT_NEAR(rendered.render(64)[0], 0.5f * std::pow(10.0f, -6.0f / 20.0f), 1e-5);
}
