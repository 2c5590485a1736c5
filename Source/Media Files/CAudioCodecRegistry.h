// The process-wide table from four-character codec IDs to the codecs' names, factories and encoding-settings
// initialisers. Codecs register from static initialisers, on one thread, before any look-up; after start-up the
// table is read from any thread without locks. Entries are never removed.
//
// One ID may have a decoder-only and an encoder-only entry; a later registration of an ID adds nothing
// (registerAudioCodec) or completes the first entry that lacks its side. Look-ups take the first entry that
// qualifies. An unknown ID gives null codecs and settings, and names "Unknown Audio Codec" with a log line.

#pragma once

#include "CAudioCodecEncodingSettings.h"

class CAudioCodec;

class CAudioCodecRegistry {
public:
    // Factories receive the ID, so that one factory may serve several.
    using FactoryProc = CAudioCodec* (*)(UInt32 codecID);
    // Called at the end of every registration, whether or not it added anything.
    using ReadyProc = void (*)();

    static void registerAudioCodec(UInt32 codecID, const CString& name, FactoryProc factory, ReadyProc readyProc,
                                   CAudioCodecEncodingSettings::InitializeProc initializeProc);
    static void registerAudioDecoder(UInt32 codecID, const CString& name, FactoryProc factory, ReadyProc readyProc);
    static void registerAudioEncoder(UInt32 codecID, const CString& name, FactoryProc factory, ReadyProc readyProc,
                                     CAudioCodecEncodingSettings::InitializeProc initializeProc);

    static const CString& getDecoderNameForID(UInt32 codecID);
    static const CString& getEncoderNameForID(UInt32 codecID);
    // New codecs and settings owned by the caller.
    static CAudioCodec* createDecoder(UInt32 codecID);
    static CAudioCodec* createEncoder(UInt32 codecID);
    static CAudioCodecEncodingSettings* createAudioCodecEncodingSettings(UInt32 codecID);
};
