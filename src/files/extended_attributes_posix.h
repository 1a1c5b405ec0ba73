// A file's extended attributes, copied to the file that is to take its place.
// Its access control list is one of them, and so are security labels.
#pragma once

namespace tarvila::files {

// Gives the file open at `to` exactly the extended attributes of the file
// open at `from`: each of them with the same value, and none that `from`
// lacks, such as a control list inherited from the folder. Returns 0, or
// the error of the first attribute that could not be copied or removed.
int CopyExtendedAttributes(int from, int to);

// Whether `error` says that an attribute cannot be set here at all (the file
// system takes none, or not this one, or not from this process), rather than
// that the system failed.
bool IsAttributeRefusal(int error);

}  // namespace tarvila::files
