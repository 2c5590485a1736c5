// LV2 bundles that the effect-component tests write for themselves, in one folder that LV2_PATH names before the
// installed swh plug-ins (swh-lv2). The components are read once per process, so every test of a program calls
// sUseLV2TestBundles before its first look-up, and the folder holds every bundle those tests need:
// - a preset "Loud" (gain 6 dB) of swh's amplifier;
// - "Acme/..: De/lay", a plug-in of Turtle only (no code), whose name would reach outside a presets folder;
// - "Sonarium Tests: Events", Turtle only, with an event (atom) input besides its audio;
// - three that are not listed: one without audio input, one requiring a feature no host gives, one with a CV input.

#pragma once

#include "CAudioComponent.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

constexpr const char* kSWHAmpURI = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* kSWHMatrixURI = "http://plugin.org.uk/swh-plugins/matrixStMS";
constexpr const char* kSWHFolder = "/usr/lib/lv2";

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
        ::setenv("LV2_PATH", (folder + ":" + kSWHFolder).c_str(), 1);
        return folder;
    }();
    return sFolder;
}
