#ifndef VELTA_SCHEDULE_FILE_NAMES_H_
#define VELTA_SCHEDULE_FILE_NAMES_H_

namespace velta {

// The files of the shared folder. Bare names are resolved against the
// working folder; the backup and the notes live in the client program's
// folder, which is the same folder in the usual installation.
inline constexpr char kListFileName[] = "velta.lst";  // the published list
inline constexpr char kProposedListFileName[] = "velta.tmp";  // a client's
                                                              // proposed list
inline constexpr char kBackupFileName[] = "velta.bak";        // backup copy
inline constexpr char kSnapshotFileName[] = "velta.tim";      // hourly snapshot
inline constexpr char kUserFileName[] = "user.dat";           // member names
inline constexpr char kAddressFileName[] = "addr.dat";  // member addresses
inline constexpr char kNoteFolderName[] = "dat";        // one note per day

}  // namespace velta

#endif  // VELTA_SCHEDULE_FILE_NAMES_H_
