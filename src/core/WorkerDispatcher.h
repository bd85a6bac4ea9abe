#pragma once

// Qt runs the event loop of every thread under glib's dispatcher unless told
// otherwise, and glib wakes a thread with a system call for each event posted
// to it: Qt's TLS socket posts one for every 4 KiB it decrypts, a fifth to a
// quarter of the processor time of a download. Qt's own dispatcher wakes a
// thread once for all the events waiting. This gives it to every thread but
// the main one, which the window's platform integration may need on glib.
// Call at the top of main(), before any thread starts; a user's own choice
// (QT_NO_THREADED_GLIB in the environment) wins.
void useQtDispatcherInWorkerThreads();
