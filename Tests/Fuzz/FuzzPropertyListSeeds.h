// Binary property lists for the property-list families, written by Python's plistlib: a dictionary at the top of
// each (the readers' shared case), over every kind of object, nested, with references of one and two bytes.

#pragma once

#include "ProgramRunner.h"
#include "../Media Processors/ImportFixtures.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::string> sPropertyListSeeds()
{
    STemporaryFolder folder;
    const char* script =
            "import datetime, plistlib, sys\n"
            "small = {'name': 'Tone', 'count': 3, 'rate': 44100.5, 'on': True, 'off': False, 'bytes': b'\\x00\\x01',\n"
            "         'when': datetime.datetime(2026, 12, 18, 6, 0, 0), 'text': 'T\\u00f4n\\u00e9 \\u2603',\n"
            "         'big': 2**40, 'negative': -7, 'list': [1, 'two', [3.0], {'four': 4}],\n"
            "         'nested': {'a': {'b': {'c': []}}}, 'empty': {}}\n"
            "large = {'key %d' % index: ['value %d' % index, index] for index in range(120)}\n"
            "for name, value in (('small', small), ('large', large)):\n"
            "    with open(sys.argv[1] + '/' + name + '.plist', 'wb') as file:\n"
            "        plistlib.dump(value, file, fmt=plistlib.FMT_BINARY)\n";
    std::vector<std::string> seeds;
    if (sRunPython(script, {folder.mPath}) != 0)
        return seeds;
    for (const char* name : {"small", "large"}) {
        std::ifstream stream(folder.mPath + "/" + name + ".plist", std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    return seeds;
}
