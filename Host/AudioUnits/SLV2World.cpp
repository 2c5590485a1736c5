/*
 * Finds the LV2 plug-ins on the search path through lilv, keeps those the host can run, and
 * describes each as a component with its ports, presets and parameters. The first call of get()
 * does the loading in the constructor: the URID map and features, then the lilv world, then
 * addComponents(), which puts each plug-in through newPlugin(). Presets and parameter infos are
 * read on first request and cached in the plug-in's record. Callers of those look-ups hold mLock,
 * while map() and unmap() take only mURIDLock, so lilv can call them back while mLock is held.
 */
#include "SLV2World.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace Host {

namespace {

// Used only when LV2_PATH is not set at all; a variable that is set but empty is taken as it
// stands.
const char* const kDefaultPath = "~/.lv2:/usr/lib/lv2:/usr/local/lib/lv2";

// What an instance may ask for: the URID map and unmap we give, and promises that cost us nothing (we never
// process in place, and run on whatever thread pulls).
const std::set<std::string>& sGetSupportedFeatures()
{
    static const std::set<std::string> sFeatures{LV2_URID__map, LV2_URID__unmap, LV2_CORE__isLive,
                                                 LV2_CORE__hardRTCapable, LV2_CORE__inPlaceBroken};
    return sFeatures;
}

// The node's text, empty for none (the bundles are anyone's Turtle: a node may be missing or of any kind).
std::string sGetText(const LilvNode* node)
{
    const char* text = (node != nullptr) ? lilv_node_as_string(node) : nullptr;
    return (text != nullptr) ? text : "";
}

// The same, and frees the node.
std::string sTakeText(LilvNode* node)
{
    // The text is copied first, because lilv's string belongs to the node and goes with it.
    std::string text = sGetText(node);
    lilv_node_free(node);
    return text;
}

// A feature named by anything but a URI is none we give.
bool sHasOnlySupportedFeatures(const LilvPlugin* plugin)
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    bool supported = true;
    LILV_FOREACH (nodes, iterator, required) {
        const LilvNode* feature = lilv_nodes_get(required, iterator);
        // The URI test must come first: lilv_node_as_uri gives null for other nodes, and a
        // std::string key cannot be made from null.
        supported = supported && lilv_node_is_uri(feature) &&
                (sGetSupportedFeatures().count(lilv_node_as_uri(feature)) != 0);
    }
    lilv_nodes_free(required);
    return supported;
}

// The range that a parameter shows: a NaN end or an inverted range is 0 to 1, a NaN default the minimum, and the
// default within the range.
void sSanitiseRange(float& minimum, float& maximum, float& value)
{
    // NaN needs its own tests, since every comparison with it is false and would let it through.
    // With a minimum of 20, no maximum (NaN) and a default of 440, the range becomes 0 to 1 and
    // the default is clamped to 1. The test also ensures minimum <= maximum, which std::clamp
    // requires.
    if (std::isnan(minimum) || std::isnan(maximum) || (minimum > maximum)) {
        minimum = 0.0f;
        maximum = 1.0f;
    }
    value = std::isnan(value) ? minimum : std::clamp(value, minimum, maximum);
}

// The symbol of a units:unit resource, or the last part of its URI when it has none; empty for anything else.
std::string sGetUnitSymbol(LilvWorld* world, const LilvNode* unit, const LilvNode* symbolPredicate)
{
    // A unit may be described in place as a blank node, so both kinds of resource are accepted.
    if ((unit == nullptr) || !(lilv_node_is_uri(unit) || lilv_node_is_blank(unit)))
        return "";
    LilvNode* symbol = lilv_world_get(world, unit, symbolPredicate, nullptr);
    std::string text = ((symbol != nullptr) && lilv_node_is_string(symbol)) ? sGetText(symbol) : "";
    lilv_node_free(symbol);
    // A blank node has no meaningful name to fall back on, so its empty text is returned as it is.
    if (!text.empty() || !lilv_node_is_uri(unit))
        return text;
    std::string uri = sGetText(unit);
    // "units#db" gives "db". Without a separator, find_last_of returns npos, npos + 1 wraps to 0,
    // and the whole text is returned.
    return uri.substr(uri.find_last_of("#/:") + 1);
}

// Gives the port's labelled values in ascending order. Points whose value is not a number are left
// out, and a missing label becomes an empty text.
std::vector<std::pair<float, std::string>> sGetScalePoints(const LilvPlugin* plugin, const LilvPort* port)
{
    std::vector<std::pair<float, std::string>> points;
    LilvScalePoints* found = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH (scale_points, iterator, found) {
        const LilvScalePoint* point = lilv_scale_points_get(found, iterator);
        const LilvNode* value = lilv_scale_point_get_value(point);
        if ((value != nullptr) && (lilv_node_is_float(value) || lilv_node_is_int(value)))
            points.emplace_back(lilv_node_as_float(value), sGetText(lilv_scale_point_get_label(point)));
    }
    lilv_scale_points_free(found);
    // A stable sort keeps points of equal value in the order lilv gave them.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    return points;
}

// Holds the nodes newPlugin() compares ports with. The destructor frees them, so newPlugin() can
// return in the middle of its port loop without leaking them.
struct SNodes {
    explicit SNodes(LilvWorld* world) :
        mInput(lilv_new_uri(world, LV2_CORE__InputPort)), mAudio(lilv_new_uri(world, LV2_CORE__AudioPort)),
        mControl(lilv_new_uri(world, LV2_CORE__ControlPort)), mAtom(lilv_new_uri(world, LV2_ATOM__AtomPort)),
        mOptional(lilv_new_uri(world, LV2_CORE__connectionOptional))
    {
    }
    ~SNodes()
    {
        for (LilvNode* node : {mInput, mAudio, mControl, mAtom, mOptional})
            lilv_node_free(node);
    }

    LilvNode* mInput;
    LilvNode* mAudio;
    LilvNode* mControl;
    LilvNode* mAtom;
    LilvNode* mOptional;
};

} // namespace

// Initialisation of a local static happens once even across threads, so callers arriving during
// the first call wait until the world is loaded.
SLV2World& SLV2World::get()
{
    // Lives as long as the process: units may be destroyed during its exit.
    static SLV2World* const sWorld = new SLV2World;
    return *sWorld;
}

SLV2World::SLV2World()
{
    // LV2 takes plain C function pointers, so the lambdas capture nothing and get the object back
    // from the handle.
    mMap = {this, [](LV2_URID_Map_Handle handle, const char* uri) {
                return static_cast<SLV2World*>(handle)->map(uri);
            }};
    mUnmap = {this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
                  return static_cast<SLV2World*>(handle)->unmap(urid);
              }};
    mMapFeature = {LV2_URID__map, &mMap};
    mUnmapFeature = {LV2_URID__unmap, &mUnmap};
    // The third entry stays null from its initialiser and ends the list.
    mFeatures[0] = &mMapFeature;
    mFeatures[1] = &mUnmapFeature;
    // These are the first URIs mapped, so they get the URIDs 1, 2 and 3.
    mAtomSequence = map(LV2_ATOM__Sequence);
    mAtomChunk = map(LV2_ATOM__Chunk);
    mAtomFloat = map(LV2_ATOM__Float);

    std::lock_guard<std::mutex> lock(mLock);
    mWorld = lilv_world_new();
    const char* path = std::getenv("LV2_PATH");
    LilvNode* pathNode = lilv_new_string(mWorld, (path != nullptr) ? path : kDefaultPath);
    // The path has to be set before lilv_world_load_all, which is when lilv searches it.
    lilv_world_set_option(mWorld, LILV_OPTION_LV2_PATH, pathNode);
    lilv_node_free(pathNode);
    lilv_world_load_all(mWorld);
    addComponents();
    // A Sord world of our own, in which isStateText() parses texts without adding their statements
    // to lilv's model.
    mSordWorld = sord_world_new();
}

uint32_t SLV2World::map(const char* uri)
{
    std::lock_guard<std::mutex> lock(mURIDLock);
    auto found = mURIDs.find(uri);
    if (found != mURIDs.end())
        return found->second;
    mURIs.emplace_back(uri);
    // A URID is the one-based position in mURIs, because LV2 reserves 0 for no URID. The first URI
    // makes the size 1 and gets URID 1, which unmap() finds at mURIs[0]. Entries must therefore
    // never be removed or reordered.
    uint32_t urid = (uint32_t) mURIs.size();
    mURIDs.emplace(mURIs.back(), urid);
    return urid;
}

const char* SLV2World::unmap(uint32_t urid)
{
    std::lock_guard<std::mutex> lock(mURIDLock);
    return ((urid == 0) || (urid > mURIs.size())) ? nullptr : mURIs[urid - 1].c_str();
}

const std::vector<SLV2Preset>& SLV2World::getPresets(const SLV2Plugin& plugin)
{
    if (plugin.mArePresetsRead)
        return plugin.mPresets;
    // Set before the search, so a plug-in without presets is not searched again on each call.
    plugin.mArePresetsRead = true;
    LilvNode* presetClass = lilv_new_uri(mWorld, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(mWorld, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related(plugin.mPlugin, presetClass);
    LILV_FOREACH (nodes, iterator, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, iterator);
        // A bundle's manifest usually only points to the file that describes a preset, so that
        // file is loaded before the state and label are read.
        lilv_world_load_resource(mWorld, preset);
        // This state serves only to check which plug-in the preset belongs to; it is freed
        // straight after, and a preset that gives no state is skipped.
        LilvState* state = lilv_state_new_from_world(mWorld, &mMap, preset);
        bool isOfPlugin = isStateOf(state, plugin);
        lilv_state_free(state);
        if (!isOfPlugin)
            continue;
        LilvNodes* labels = lilv_world_find_nodes(mWorld, preset, label, nullptr);
        std::string name = (labels != nullptr) ? sGetText(lilv_nodes_get_first(labels)) : "";
        lilv_nodes_free(labels);
        // The node belongs to the collection freed below, so the preset keeps a duplicate. A
        // preset without a label is listed with an empty name.
        plugin.mPresets.push_back({lilv_node_duplicate(preset), name});
    }
    lilv_nodes_free(presets);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return plugin.mPresets;
}

const std::vector<SAudioUnitParameterInfo>& SLV2World::getParameters(const SLV2Plugin& plugin)
{
    if (plugin.mAreParametersRead)
        return plugin.mParameters;
    plugin.mAreParametersRead = true;
    const LilvPlugin* lilvPlugin = plugin.mPlugin;
    uint32_t portCount = lilv_plugin_get_num_ports(lilvPlugin);
    std::vector<float> minimums(portCount), maximums(portCount), defaults(portCount);
    // These arrays are indexed by port, not by parameter number. With audio ports 0 and 1 and
    // control inputs 2 and 3, mControlInputs is {2, 3}, so parameter 0 reads its range at index 2.
    lilv_plugin_get_port_ranges_float(lilvPlugin, minimums.data(), maximums.data(), defaults.data());
    const std::pair<const char*, uint32_t> flags[] = {
            {LV2_CORE__toggled, SAudioUnitParameterInfo::kFlagToggled},
            {LV2_CORE__enumeration, SAudioUnitParameterInfo::kFlagEnumeration},
            {LV2_CORE__integer, SAudioUnitParameterInfo::kFlagInteger},
            {LV2_PORT_PROPS__logarithmic, SAudioUnitParameterInfo::kFlagLogarithmic}};
    std::vector<LilvNode*> properties;
    // The nodes are made once for all ports and in the order of flags, so one index finds both a
    // property's node and its flag.
    for (const auto& [uri, flag] : flags)
        properties.push_back(lilv_new_uri(mWorld, uri));
    LilvNode* unitPredicate = lilv_new_uri(mWorld, "http://lv2plug.in/ns/extensions/units#unit");
    LilvNode* symbolPredicate = lilv_new_uri(mWorld, "http://lv2plug.in/ns/extensions/units#symbol");

    size_t count = std::min<size_t>(plugin.mControlInputs.size(), CAudioUnit::kMaximumParameterCount);
    plugin.mParameters.resize(count);
    for (size_t number = 0; number < count; number++) {
        uint32_t index = plugin.mControlInputs[number];
        const LilvPort* port = lilv_plugin_get_port_by_index(lilvPlugin, index);
        SAudioUnitParameterInfo& info = plugin.mParameters[number];
        info.mSymbol = plugin.mSymbols[index];
        info.mName = sTakeText(lilv_port_get_name(lilvPlugin, port));
        if (info.mName.empty())
            info.mName = info.mSymbol;
        info.mMinimum = minimums[index];
        info.mMaximum = maximums[index];
        info.mDefault = defaults[index];
        // newPlugin() puts the same port ranges through the same function for mDefaults, so a
        // parameter's default equals the plug-in's starting value.
        sSanitiseRange(info.mMinimum, info.mMaximum, info.mDefault);
        for (size_t flag = 0; flag < properties.size(); flag++)
            if (lilv_port_has_property(lilvPlugin, port, properties[flag]))
                info.mFlags |= flags[flag].second;
        info.mScalePoints = sGetScalePoints(lilvPlugin, port);
        LilvNodes* units = lilv_port_get_value(lilvPlugin, port, unitPredicate);
        info.mUnitSymbol =
                (units != nullptr) ? sGetUnitSymbol(mWorld, lilv_nodes_get_first(units), symbolPredicate) : "";
        lilv_nodes_free(units);
    }
    for (LilvNode* node : properties)
        lilv_node_free(node);
    lilv_node_free(unitPredicate);
    lilv_node_free(symbolPredicate);
    return plugin.mParameters;
}

bool SLV2World::isStateOf(const LilvState* state, const SLV2Plugin& plugin)
{
    return (state != nullptr) &&
            lilv_node_equals(lilv_state_get_plugin_uri(state), lilv_plugin_get_uri(plugin.mPlugin));
}

// Parses the text into a temporary model and asks whether anything in it has the type pset:Preset.
bool SLV2World::isStateText(const std::string& text)
{
    // Read as lilv reads a state's text: with the prefixes it declares itself, since its own texts leave them out.
    SerdNode base = SERD_NODE_NULL;
    SerdEnv* environment = serd_env_new(&base);
    const std::pair<const char*, const char*> prefixes[] = {
            {"atom", LV2_ATOM_PREFIX}, {"lv2", LV2_CORE_PREFIX},  {"pset", LV2_PRESETS_PREFIX},
            {"rdf", LILV_NS_RDF},      {"rdfs", LILV_NS_RDFS},    {"state", LV2_STATE_PREFIX},
            {"xsd", LILV_NS_XSD}};
    for (const auto& [prefix, uri] : prefixes)
        serd_env_set_prefix_from_strings(environment, reinterpret_cast<const uint8_t*>(prefix),
                                         reinterpret_cast<const uint8_t*>(uri));
    // The OPS index lets the query below search by object and predicate, since its subject is
    // unknown.
    SordModel* model = sord_new(mSordWorld, SORD_SPO | SORD_OPS, false);
    SerdReader* reader = sord_new_reader(model, environment, SERD_TURTLE, nullptr);
    // lilv reports what it cannot read when it reads the text itself.
    serd_reader_set_error_sink(reader, [](void*, const SerdError*) { return SERD_SUCCESS; }, nullptr);
    // The status is not used: the answer depends on the statements that reached the model.
    serd_reader_read_string(reader, reinterpret_cast<const uint8_t*>(text.c_str()));
    SordNode* type = sord_new_uri(mSordWorld, reinterpret_cast<const uint8_t*>(LILV_NS_RDF "type"));
    SordNode* preset = sord_new_uri(mSordWorld, reinterpret_cast<const uint8_t*>(LV2_PRESETS__Preset));
    // Null for the subject and the graph matches anything.
    bool hasPreset = sord_ask(model, nullptr, type, preset, nullptr);
    sord_node_free(mSordWorld, preset);
    sord_node_free(mSordWorld, type);
    // The reader goes before the model and the environment, both of which it uses.
    serd_reader_free(reader);
    sord_free(model);
    serd_env_free(environment);
    return hasPreset;
}

// Builds the record of one plug-in, or returns null when lilv finds its description incomplete, it
// requires a feature we do not give, it has a port we cannot serve, or it lacks audio inputs or
// outputs.
std::unique_ptr<SLV2Plugin> SLV2World::newPlugin(const LilvPlugin* lilvPlugin) const
{
    if (!lilv_plugin_verify(lilvPlugin) || !sHasOnlySupportedFeatures(lilvPlugin))
        return nullptr;

    auto plugin = std::make_unique<SLV2Plugin>();
    plugin->mPlugin = lilvPlugin;
    uint32_t portCount = lilv_plugin_get_num_ports(lilvPlugin);
    std::vector<float> minimums(portCount), maximums(portCount), defaults(portCount);
    lilv_plugin_get_port_ranges_float(lilvPlugin, minimums.data(), maximums.data(), defaults.data());
    SNodes nodes(mWorld);
    for (uint32_t index = 0; index < portCount; index++) {
        const LilvPort* port = lilv_plugin_get_port_by_index(lilvPlugin, index);
        bool isInput = lilv_port_is_a(lilvPlugin, port, nodes.mInput);
        SLV2Plugin::EPortKind kind;
        // The port's type is tested before connectionOptional, so an optional audio, control or
        // atom port still gets its own kind. A port of another type, such as a CV port, is
        // accepted as unconnected if it is optional; otherwise the plug-in is turned down.
        if (lilv_port_is_a(lilvPlugin, port, nodes.mAudio)) {
            kind = isInput ? SLV2Plugin::kPortAudioIn : SLV2Plugin::kPortAudioOut;
            (isInput ? plugin->mAudioInputs : plugin->mAudioOutputs)++;
        } else if (lilv_port_is_a(lilvPlugin, port, nodes.mControl)) {
            kind = isInput ? SLV2Plugin::kPortControlIn : SLV2Plugin::kPortControlOut;
        } else if (lilv_port_is_a(lilvPlugin, port, nodes.mAtom)) {
            kind = isInput ? SLV2Plugin::kPortAtomIn : SLV2Plugin::kPortAtomOut;
        } else if (lilv_port_has_property(lilvPlugin, port, nodes.mOptional)) {
            kind = SLV2Plugin::kPortUnconnected;
        } else {
            return nullptr;
        }
        // One entry is pushed for every port in these three lists, so the port index is valid in
        // each of them.
        plugin->mPortKinds.push_back(kind);
        plugin->mSymbols.push_back(sGetText(lilv_port_get_symbol(lilvPlugin, port)));
        sSanitiseRange(minimums[index], maximums[index], defaults[index]);
        // Control outputs get 0 too; only control inputs keep their default.
        plugin->mDefaults.push_back((kind == SLV2Plugin::kPortControlIn) ? defaults[index] : 0.0f);
        if (kind == SLV2Plugin::kPortControlIn) {
            // The number is the list's size before the push, which is this input's own position in
            // it. emplace leaves an existing entry alone, so the first port with a symbol keeps
            // it.
            plugin->mControlInputsBySymbol.emplace(plugin->mSymbols.back(), (uint32_t) plugin->mControlInputs.size());
            plugin->mControlInputs.push_back(index);
        }
    }
    if ((plugin->mAudioInputs == 0) || (plugin->mAudioOutputs == 0))
        return nullptr;
    return plugin;
}

void SLV2World::addComponents()
{
    const LilvPlugins* plugins = lilv_world_get_all_plugins(mWorld);
    LILV_FOREACH (plugins, iterator, plugins) {
        std::unique_ptr<SLV2Plugin> plugin = newPlugin(lilv_plugins_get(plugins, iterator));
        if (plugin == nullptr)
            continue;

        std::unique_ptr<CAudioComponent> component(new CAudioComponent);
        // Taken before the push below, so mIndex is the component's position in mComponents.
        component->mIndex = (uint32_t) mComponents.size();
        component->mURI = lilv_node_as_uri(lilv_plugin_get_uri(plugin->mPlugin));
        std::string name = sTakeText(lilv_plugin_get_name(plugin->mPlugin));
        std::string author = sTakeText(lilv_plugin_get_author_name(plugin->mPlugin));
        // "Reverb" by "Someone" becomes "Someone: Reverb"; without an author it stays "Reverb".
        component->mName = (name.empty() || author.empty()) ? name : author + ": " + name;
        bool hasEvents = false;
        for (SLV2Plugin::EPortKind kind : plugin->mPortKinds)
            hasEvents = hasEvents || (kind == SLV2Plugin::kPortAtomIn);
        // One atom input is enough to make the plug-in a music effect. The identifying codes come
        // from the URI and the author, not from the order in which plug-ins were found.
        component->mDescription = {hasEvents ? CAudioComponent::kTypeMusicEffect : CAudioComponent::kTypeEffect,
                                   CAudioComponent::getHash(component->mURI), CAudioComponent::getHash(author)};
        // mPlugins owns the record and the component only points to it. Moving the unique_ptr does
        // not move the record, so the pointer stays valid.
        component->mPlugin = plugin.get();
        mPlugins.push_back(std::move(plugin));
        mComponents.push_back(std::move(component));
    }
}

}
