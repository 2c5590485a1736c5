// A movie opened for the editor's video. No movie back-end stands behind it on this platform: the movie units
// answer every query as for a movie without tracks.

#pragma once

class CQuickTimeMovie {};
