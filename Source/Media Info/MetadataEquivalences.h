// The program's registration of the media-info families and of the equivalences between the items of the tag
// formats (ID3, MP4, Vorbis comment, FLAC comment, WAVE INFO, broadcast extension, Sonic Solutions, iTunes,
// Soundminer), through which a file of one format is written with the values read from another.
//
// Every family it pairs must be registered before: an item it does not find stops the program. Only the Sonic
// Solutions pairing is made when its item is there. Years pair with texts through their leading digits (a date that
// begins with its year gives the year), ID3 pictures with MP4 cover art as front covers without description.

#pragma once

// Once per run, after every tag family is registered.
void sRegisterMediaInfoMetadata();
