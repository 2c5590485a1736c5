/*
 * Answers reads as an empty dictionary would and stops on every change. The entries exist only
 * while the write procedure runs, so they can be had through copyEntriesInto or a copyEntriesFrom
 * on the target, but not by asking for keys or values. Callers should check isMutable before
 * changing a dictionary that may be of this kind.
 */
#include "CDictionaryWriterImplementation.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

TArray<CString> CDictionaryWriterImplementation::getKeys() const
{
    // With no keys, the inherited applyToKeys never calls its procedure.
    return TNArray<CString>();
}

void CDictionaryWriterImplementation::removeAllKeys()
{
    AssertFailUnimplemented();
}

CArray CDictionaryWriterImplementation::getValues() const
{
    return CArray();
}

CArrayX CDictionaryWriterImplementation::getArray(const CString& key) const
{
    return CArrayX();
}

CData CDictionaryWriterImplementation::getData(const CString& key) const
{
    return CData();
}

CDictionaryX CDictionaryWriterImplementation::getDictionary(const CString& key) const
{
    return CDictionaryX();
}

CNumber CDictionaryWriterImplementation::getNumber(const CString& key, const CNumber& defaultValue) const
{
    // The caller's default comes back even for a key that the write procedure would set.
    return defaultValue;
}

CString CDictionaryWriterImplementation::getString(const CString& key, const CString& defaultValue) const
{
    return defaultValue;
}

void CDictionaryWriterImplementation::removeKey(const CString& key)
{
    // Stops whether or not the key exists, since nothing here can tell.
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setBool(const CString& key, bool value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setArray(const CString& key, const CArrayX& value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setData(const CString& key, const CData& value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setDictionary(const CString& key, const CDictionaryX& value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setNumber(const CString& key, const CNumber& value)
{
    // The inherited setters from setFloat32 to setUInt64 end here too, so they stop as well.
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setString(const CString& key, const CString& value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::setValue(const CString& key, const void* value)
{
    AssertFailUnimplemented();
}

void CDictionaryWriterImplementation::addFrom(const CDictionaryImplementation& other)
{
    // Using copyEntriesFrom instead does not help: it reaches the setters above with the first
    // entry of a known kind.
    AssertFailUnimplemented();
}
