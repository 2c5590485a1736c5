// The start-up of the media engine, shared by the program and the tests, in the order the registrations need:
// the families that static initialisers registered (ID3, ...) are there before; the media-file registry then
// runs every file type's registration (with the families of those types); then the families of the formats
// whose file types are still to come (MP4, FLAC and Vorbis comments) and of iTunes libraries; last the media-info
// families and the equivalences between all of them, which stop the program when a paired item is missing.

#pragma once

class CMediaStartUp {
public:
    // Once per process; later calls return at once.
    static void run();
};
