// Where a file that fails was asked for.
#pragma once

#include <string>

// Who asked for what is being loaded, so a message about a file that fails
// meanwhile says where it was named: a loader opens an ErrContext ("layer
// file loading.ife, line 7", "material 'steel'", "scene file forge.3dv")
// around the load of a file it names, and the frames close in reverse
// order. errMessage adds the open frames on a line of their own, innermost
// first: "asked for by material 'steel', scene file forge.3dv". The frames
// belong to the thread that opened them.
class ErrContext {
  public:
    explicit ErrContext(const std::string& text);
    ~ErrContext();
    ErrContext(const ErrContext&) = delete;
    ErrContext& operator=(const ErrContext&) = delete;
};
// "asked for by ..." for the open frames, empty when none is open.
std::string errContextText();
// (errMessage, base/error.h, ends its message with a line feed, this text
// and a full stop while a frame is open.)
