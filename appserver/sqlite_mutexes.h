#pragma once
// SQLite's locks as mutexes that spin a moment before they sleep. Every read transaction on a
// database in WAL mode takes a mutex that all the connections of the process to that file
// share, for a few dozen nanoseconds; under load a thread often finds it held and, with
// SQLite's own (plain) mutexes, goes to sleep in the kernel and is woken again: a context
// switch on each side, for a wait a short spin would have ended (bench/README.md). The
// mutexes given here are the C library's adaptive ones (recursive ones where SQLite asks for
// recursion), with the same semantics otherwise. Must be called before SQLite starts.
namespace appserver {

// Installs them; false when SQLite had already started (its own mutexes then stay).
bool UseSpinningSqliteMutexes();

} // namespace appserver
