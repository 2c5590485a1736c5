// LV2 bundles that the effect-component tests write for themselves, in one folder that LV2_PATH names before the
// installed swh plug-ins (swh-lv2). The components are read once per process, so every test of a program calls
// sUseLV2TestBundles before its first look-up, and the folder holds every bundle those tests need:
// - a preset "Loud" (gain 6 dB) of swh's amplifier;
// - "Acme/..: De/lay", a plug-in of Turtle only (no code), whose name would reach outside a presets folder;
// - "Sonarium Tests: Events", Turtle only, with an event (atom) input besides its audio;
// - three that are not listed: one without audio input, one requiring a feature no host gives, one with a CV input;
// - "Sonarium Tests: Controls", Turtle only, with a toggled, an enumeration, an integer and a logarithmic control;
// - hostile controls, Turtle only: names missing or with a newline or invalid UTF-8, ranges inverted or NaN, and
//   20,000 controls.

#pragma once

#include "CAudioComponent.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

constexpr const char* kSWHAmpURI = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* kSWHMatrixURI = "http://plugin.org.uk/swh-plugins/matrixStMS";
constexpr const char* kSWHFolder = "/usr/lib/lv2";
constexpr const char* kLV2ControlsURI = "urn:sonarium-tests:controls";
constexpr const char* kLV2HostileNamesURI = "urn:sonarium-tests:hostile-names";
constexpr const char* kLV2HostileRangesURI = "urn:sonarium-tests:hostile-ranges";
constexpr const char* kLV2ManyControlsURI = "urn:sonarium-tests:many-controls";
constexpr uint32_t kLV2ManyControlsCount = 20000;

inline bool sHasSWHPlugins()
{
    return ::access((std::string(kSWHFolder) + "/amp-swh.lv2/manifest.ttl").c_str(), R_OK) == 0;
}

// The first component of that URI, or of that name; null when there is none.
inline const Host::CAudioComponent* sFindLV2Component(const std::string& text, bool byName = false)
{
    for (const Host::CAudioComponent* component = Host::CAudioComponent::findNext(nullptr, {0, 0, 0});
         component != nullptr; component = Host::CAudioComponent::findNext(component, {0, 0, 0}))
        if ((byName ? component->getName() : component->getURI()) == text)
            return component;
    return nullptr;
}

// A unit state of the amplifier at that gain, in the Turtle that lilv reads.
inline std::string sLV2AmpGainTurtle(double gain)
{
    return std::string("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "<urn:sonarium-tests:gain> a pset:Preset ; lv2:appliesTo <") +
            kSWHAmpURI + "> ; lv2:port [ lv2:symbol \"gain\" ; pset:value " + std::to_string(gain) + " ] .\n";
}

inline void sWriteLV2Bundle(const std::string& folder, const std::string& name, const std::string& manifest)
{
    std::string bundle = folder + "/" + name + ".lv2";
    ::mkdir(bundle.c_str(), 0700);
    std::ofstream(bundle + "/manifest.ttl") << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                               "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                               "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                               "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                               "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                               "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                               "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
                                               "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                               "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                            << manifest;
}

// Audio in and out, and what else the plug-in has.
inline std::string sLV2PluginText(const std::string& uri, const std::string& author, const std::string& name,
                                  const std::string& further)
{
    return "<" + uri + "> a lv2:Plugin ; doap:name \"" + name + "\" ; doap:maintainer [ foaf:name \"" + author +
            "\" ] ;\n"
            "  lv2:port [ a lv2:InputPort, lv2:AudioPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] ,\n"
            "    [ a lv2:OutputPort, lv2:AudioPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ]" +
            further + " .\n";
}

// Audio in and out, then a control input for each port line (what follows its type and index: symbol, name,
// range, properties), in order.
inline std::string sLV2ControlsPluginText(const std::string& uri, const std::string& name,
                                          const std::vector<std::string>& portLines)
{
    std::string ports;
    for (size_t index = 0; index < portLines.size(); index++)
        ports += " ,\n    [ a lv2:InputPort, lv2:ControlPort ; lv2:index " + std::to_string(index + 2) + " ; " +
                portLines[index] + " ]";
    return sLV2PluginText(uri, "Sonarium Tests", name, ports);
}

// The four kinds of control, in this order.
inline std::vector<std::string> sLV2ControlsPortLines()
{
    return {"lv2:symbol \"bypass\" ; lv2:name \"Bypass\" ; lv2:portProperty lv2:toggled ; lv2:default 1 ;"
            " lv2:minimum 0 ; lv2:maximum 1",
            "lv2:symbol \"mode\" ; lv2:name \"Mode\" ; lv2:portProperty lv2:enumeration ; lv2:default 1 ;"
            " lv2:minimum 0 ; lv2:maximum 2 ;\n      lv2:scalePoint [ rdfs:label \"Wide\" ; rdf:value 2 ] ,"
            " [ rdfs:label \"Narrow\" ; rdf:value 0 ] , [ rdfs:label \"Middle\" ; rdf:value 1 ]",
            "lv2:symbol \"steps\" ; lv2:name \"Steps\" ; lv2:portProperty lv2:integer ; lv2:default 5 ;"
            " lv2:minimum 0 ; lv2:maximum 10",
            "lv2:symbol \"frequency\" ; lv2:name \"Frequency\" ; lv2:portProperty pprops:logarithmic ;"
            " lv2:default 1000 ; lv2:minimum 20 ; lv2:maximum 20000 ; units:unit units:hz"};
}

// Names missing, with a newline, with bytes that are not UTF-8 (escaped surrogates: the Turtle reader refuses
// raw ones); units without a symbol of their own.
inline std::vector<std::string> sLV2HostileNamesPortLines()
{
    return {"lv2:symbol \"nameless\" ; lv2:minimum 0 ; lv2:maximum 1 ; lv2:default 0",
            "lv2:symbol \"newline\" ; lv2:name \"Two\\nLines\" ; lv2:portProperty lv2:enumeration ;"
            " lv2:minimum 0 ; lv2:maximum 1 ; lv2:default 0 ;\n      lv2:scalePoint [ rdfs:label \"Up\\nDown\" ;"
            " rdf:value 0 ] , [ rdfs:label \"Bad \\uD800 byte\" ; rdf:value 1 ]",
            "lv2:symbol \"bytes\" ; lv2:name \"Bad \\uDFFF name\" ; lv2:minimum 0 ; lv2:maximum 1 ;"
            " lv2:default 0 ; units:unit <urn:sonarium-tests:units#furlong>",
            "lv2:symbol \"blank_unit\" ; lv2:name \"Blank Unit\" ; lv2:minimum 0 ; lv2:maximum 1 ;"
            " lv2:default 0 ; units:unit [ units:symbol \"wb\" ]"};
}

// Ranges inverted or with NaN ends, defaults missing, NaN or outside the range.
inline std::vector<std::string> sLV2HostileRangesPortLines()
{
    return {"lv2:symbol \"inverted\" ; lv2:name \"Inverted\" ; lv2:minimum 10 ; lv2:maximum -10 ; lv2:default 3",
            "lv2:symbol \"no_default\" ; lv2:name \"No Default\" ; lv2:minimum 2 ; lv2:maximum 8",
            "lv2:symbol \"nan_default\" ; lv2:name \"NaN Default\" ; lv2:minimum -4 ; lv2:maximum 4 ;"
            " lv2:default \"NaN\"^^xsd:float",
            "lv2:symbol \"nan_minimum\" ; lv2:name \"NaN Minimum\" ; lv2:minimum \"NaN\"^^xsd:float ;"
            " lv2:maximum 5 ; lv2:default 2",
            "lv2:symbol \"outside\" ; lv2:name \"Outside\" ; lv2:minimum 0 ; lv2:maximum 10 ; lv2:default 50",
            "lv2:symbol \"no_range\" ; lv2:name \"No Range\""};
}

inline std::vector<std::string> sLV2ManyControlsPortLines()
{
    std::vector<std::string> lines;
    for (uint32_t index = 0; index < kLV2ManyControlsCount; index++)
        lines.push_back("lv2:symbol \"c" + std::to_string(index) + "\" ; lv2:name \"Control " +
                        std::to_string(index) + "\" ; lv2:minimum 0 ; lv2:maximum 1 ; lv2:default 0.5");
    return lines;
}

// The folder of the bundles; sets LV2_PATH to it and the swh folder the first time.
inline const std::string& sUseLV2TestBundles()
{
    static const std::string sFolder = [] {
        const char* temporary = std::getenv("TMPDIR");
        std::string folder = std::string((temporary != nullptr) ? temporary : "/tmp") + "/lv2-test-bundles";
        ::mkdir(folder.c_str(), 0700);
        sWriteLV2Bundle(folder, "loud-preset",
                        std::string("<loud.ttl> a pset:Preset ; lv2:appliesTo <") + kSWHAmpURI +
                                "> ; rdfs:label \"Loud\" ;\n"
                                "  lv2:port [ lv2:symbol \"gain\" ; pset:value 6.0 ] .\n");
        sWriteLV2Bundle(folder, "acme-delay",
                        sLV2PluginText("urn:sonarium-tests:acme-delay", "Acme/..", "De/lay", ""));
        sWriteLV2Bundle(folder, "events",
                        sLV2PluginText("urn:sonarium-tests:events", "Sonarium Tests", "Events",
                                       " ,\n    [ a lv2:InputPort, atom:AtomPort ; atom:bufferType atom:Sequence ;"
                                       " lv2:index 2 ; lv2:symbol \"events\" ; lv2:name \"Events\" ]"));
        sWriteLV2Bundle(folder, "generator",
                        "<urn:sonarium-tests:generator> a lv2:Plugin ; doap:name \"Generator\" ;\n"
                        "  lv2:port [ a lv2:OutputPort, lv2:AudioPort ; lv2:index 0 ; lv2:symbol \"out\" ;"
                        " lv2:name \"Out\" ] .\n");
        sWriteLV2Bundle(folder, "needs-feature",
                        sLV2PluginText("urn:sonarium-tests:needs-feature", "Sonarium Tests", "Needs Feature",
                                       " ;\n  lv2:requiredFeature <urn:sonarium-tests:no-host-has-this>"));
        sWriteLV2Bundle(folder, "cv-input",
                        sLV2PluginText("urn:sonarium-tests:cv-input", "Sonarium Tests", "CV Input",
                                       " ,\n    [ a lv2:InputPort, lv2:CVPort ; lv2:index 2 ; lv2:symbol \"cv\" ;"
                                       " lv2:name \"CV\" ]"));
        sWriteLV2Bundle(folder, "controls",
                        sLV2ControlsPluginText(kLV2ControlsURI, "Controls", sLV2ControlsPortLines()));
        sWriteLV2Bundle(folder, "hostile-names",
                        sLV2ControlsPluginText(kLV2HostileNamesURI, "Hostile Names", sLV2HostileNamesPortLines()));
        sWriteLV2Bundle(folder, "hostile-ranges",
                        sLV2ControlsPluginText(kLV2HostileRangesURI, "Hostile Ranges",
                                               sLV2HostileRangesPortLines()));
        sWriteLV2Bundle(folder, "many-controls",
                        sLV2ControlsPluginText(kLV2ManyControlsURI, "Many Controls", sLV2ManyControlsPortLines()));
        ::setenv("LV2_PATH", (folder + ":" + kSWHFolder).c_str(), 1);
        return folder;
    }();
    return sFolder;
}
