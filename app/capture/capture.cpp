// The demo's capture switches; see capture.h. What every capture shares is
// in vcap/vcap.h, the frame loop's capture steps in capture_run.cpp.
#include "app/capture/capture.h"

#include <strings.h>

#include "app/timeline.h"

namespace {
bool SwitchIs(const char* word, const char* name) {
    return (word[0] == '-' || word[0] == '/') && strcasecmp(word + 1, name) == 0;
}

std::string Value(const char* next) {
    return std::string("\"") + (next ? next : "") + "\"";
}
} // namespace

// Words that are not these switches are skipped, so the rest of the command line passes through.
// Each switch with a value consumes the next word with ++i, and a repeated one overrides the
// earlier one.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (SwitchIs(word, "capture")) {
            if (!next || !*next) {
                *error = "-capture needs a directory or a video file (.mp4, .mkv, .webm)";
                return false;
            }
            options->enabled = true;
            options->target = next;
            options->kind = vcapKindOf(next);
            ++i;
        } else if (SwitchIs(word, "fps")) {
            if (!vcapParseRate(next, &options->fps, &options->fpsDen)) {
                *error = "-fps needs a frame rate from 1 to 1000 such as 30 or 60000/1001, not " +
                         Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "from")) {
            if (!vcapParseNumber(next, DEMO_START, DEMO_END, &options->from)) {
                *error = "-from needs a demo time from 3750 to 210000 ms, not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "to")) {
            // The show ends at 210000: no frame lies beyond it.
            if (!vcapParseNumber(next, 0, DEMO_END, &options->to)) {
                *error = "-to needs a demo time up to 210000 ms, not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "jobs") || SwitchIs(word, "part")) {
            // Their range depends on the span; capture_parts.cpp checks it.
            const bool jobs = SwitchIs(word, "jobs");
            // Only checks for a number from 0 to 1000000 here; which values are usable depends on
            // the span, so CaptureCheckParts decides.
            if (!vcapParseNumber(next, 0, 1000000, jobs ? &options->jobs : &options->part)) {
                *error = std::string(jobs ? "-jobs needs a number of parts"
                                          : "-part needs a part number") +
                         ", not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "quality")) {
            if (!vcapParseQuality(next, &options->quality)) {
                *error = "-quality needs fast, good or best, not " + Value(next);
                return false;
            }
            ++i;
        } else if (SwitchIs(word, "join")) {
            // -join takes no value, so no word is consumed.
            options->join = true;
        } else if (SwitchIs(word, "size")) {
            if (!vcapParseSize(next, &options->width, &options->height)) {
                *error = "-size needs WIDTHxHEIGHT (16 to 8192 each), not " + Value(next);
                return false;
            }
            ++i;
        }
    }
    // The cross checks of rate, range, size and kind run once, on the final options, so they also
    // cover the defaults.
    return vcapCheckOptions(*options, error);
}
