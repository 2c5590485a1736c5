// The program's registration of the media-info families and of the equivalences between the items of the tag
// formats (ID3, MP4, Vorbis comment, FLAC comment, WAVE INFO, broadcast extension, Sonic Solutions, iTunes,
// Soundminer), through which a file of one format is written with the values read from another.
//
// Every family it pairs must be registered before: an item it does not find stops the program. Only the Sonic
// Solutions pairing is made when its item is there.

#pragma once

#include "BasicTypes.h"

class CData;
class CMetadataValueProvider;
class CString;

// Once per run, after every tag family is registered.
void sRegisterMediaInfoMetadata();

// The converters of the equivalences, given the ID of the item that holds the value.
// The decimal text of an ID3 year.
void sConvertYearToText(CString& result, UInt32 itemID, const CMetadataValueProvider& provider);
// The leading digits of a text (a date that begins with its year gives the year); 0 without any.
UInt32 sConvertTextToYear(UInt32 itemID, const CMetadataValueProvider& provider);
// An ID3 picture ('APIC', 'API2' or 'APIs') as MP4 cover art, or the reverse as a front cover ('APIC' frame data).
void sConvertPicture(CData& result, UInt32 itemID, const CMetadataValueProvider& provider);
