// Functions shared between the base library's own start-up, configuration
// and phrase modules. Nothing outside base/ includes this header.
#pragma once

#include <string>

// Releases the argument list (part of SYS_BaseDone).
void SYS_CfgRelease();

// Splits one line of a configuration or phrase file into name and value.
// The line ending is dropped, then everything from the first "#"; with
// `tabs` every tab becomes a blank; leading blanks are removed. The name is
// the text before the first "=", cut at its first blank; the value is the
// text between the first and second double quote of the text between the
// first and second "=". Returns false for a line that is empty by then.
bool SYS_CfgSplitLine(const char* line, bool tabs, std::string& name, std::string& value);
