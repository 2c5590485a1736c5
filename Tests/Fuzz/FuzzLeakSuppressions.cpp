// Leaks of the libraries under the fuzz program, not ours, that its inputs reach; one hook serves the program.
// - sord keeps the nodes of some statements of broken Turtle that it does not add to its model (as lilv's own
//   reading of the same text does).
// - libvorbisfile 1.3.7 loses a few bytes in its search of a chained stream's links when a later link is damaged
//   (the open fails after the first link was taken). The codec's own tests still see a missing clear of ours.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsord-0.so\n"
           "leak:libvorbisfile.so\n";
}
