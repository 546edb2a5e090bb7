// Processor identification on x86: vendor, signature, clock rate, display
// name and instruction-set extensions, gathered once per process.
//
// CPUID gives the vendor string (leaf 0), the signature and the standard
// feature bits (leaf 1) and, where the extended leaves exist, the AMD-style
// feature bits (leaf 0x80000001: MMX extensions, 3DNow!, 3DNow! extensions).
// The clock rate is the time-stamp counter measured against the monotonic
// clock over five sleeps of 50 ms, so the first SYS_GetCPU of a process
// costs about a quarter of a second; the description is kept afterwards and
// every later call returns the same record.
//
// The display name is "<vendor> <model><rate>" from the two tables below.
// The model table is keyed by the displayed family and model (the extended
// fields folded in the way the vendors document it: family 15 adds the
// extended family, families 6 and 15 put the extended model in front of the
// model), and a row may cover a range of models, which is how the newer
// families are named by core generation. A processor the table does not know
// is described as "unknown <vendor> <family>. Generation CPU" and its raw
// signature goes to the log.
//
// Every extension can be switched off from the command line with the
// "disable-" switches, whatever the processor offers.

#if defined(__i386__) || defined(__x86_64__)

#include "base/info.h"

#include "base/cfg.h"
#include "base/error.h"
#include "base/info.h"
#include "base/log.h"

#include <cpuid.h>
#include <time.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// ---- Tables -----------------------------------------------------------------

struct Vendor {
    const char* id;   // the 12 CPUID vendor characters
    const char* name; // short name used in the display name
};

enum { INTEL, UMC, AMD, CYRIX, NEXGEN, CENTAUR, RISE, TRANSMETA, HYGON, ZHAOXIN, VENDOR_COUNT };

const Vendor vendors[VENDOR_COUNT] = {
    {"GenuineIntel", "Intel"},  {"UMC UMC UMC ", "UMC"},
    {"AuthenticAMD", "AMD"},    {"CyrixInstead", "Cyrix/VIA"},
    {"NexGenDriven", "NexGen"}, {"CentaurHauls", "IDT/Centaur/VIA"},
    {"RiseRiseRise", "Rise"},   {"GenuineTMx86", "Transmeta"},
    {"HygonGenuine", "Hygon"},  {"  Shanghai  ", "Zhaoxin"},
};

struct ModelName {
    int vendor;
    int family;      // displayed family
    int first, last; // displayed model range
    const char* name;
};

// Public marketing and core names; the first matching row wins, so single
// models stand before the ranges that cover a whole generation.
const ModelName models[] = {
    // Intel 486 and Pentium.
    {INTEL, 4, 0, 0, "i486DX-25/33"},
    {INTEL, 4, 1, 1, "i486DX-50"},
    {INTEL, 4, 2, 2, "i486SX"},
    {INTEL, 4, 3, 3, "i486DX2"},
    {INTEL, 4, 4, 4, "i486SL"},
    {INTEL, 4, 5, 5, "i486SX2"},
    {INTEL, 4, 7, 7, "i486DX2WB"},
    {INTEL, 4, 8, 8, "i486DX4"},
    {INTEL, 4, 9, 9, "i486DX4WB"},
    {INTEL, 5, 0, 0, "Pentium P5 A-step"},
    {INTEL, 5, 1, 1, "Pentium 60/66"},
    {INTEL, 5, 2, 2, "Pentium 75-200"},
    {INTEL, 5, 3, 3, "Pentium OverDrive for 486"},
    {INTEL, 5, 4, 4, "Pentium MMX"},
    {INTEL, 5, 7, 7, "Pentium Mobile 75-200"},
    {INTEL, 5, 8, 8, "Pentium MMX Mobile"},
    {INTEL, 5, 9, 9, "Quark X1000"},
    // Intel family 6: P6, Pentium M, Core and Atom generations.
    {INTEL, 6, 0x01, 0x01, "Pentium Pro"},
    {INTEL, 6, 0x03, 0x03, "Pentium II Klamath"},
    {INTEL, 6, 0x05, 0x05, "Pentium II Deschutes"},
    {INTEL, 6, 0x06, 0x06, "Celeron Mendocino"},
    {INTEL, 6, 0x07, 0x07, "Pentium III Katmai"},
    {INTEL, 6, 0x08, 0x08, "Pentium III Coppermine"},
    {INTEL, 6, 0x09, 0x09, "Pentium M Banias"},
    {INTEL, 6, 0x0A, 0x0A, "Pentium III Xeon Cascades"},
    {INTEL, 6, 0x0B, 0x0B, "Pentium III Tualatin"},
    {INTEL, 6, 0x0D, 0x0D, "Pentium M Dothan"},
    {INTEL, 6, 0x0E, 0x0E, "Core Yonah"},
    {INTEL, 6, 0x0F, 0x0F, "Core 2 Duo"},
    {INTEL, 6, 0x16, 0x16, "Core 2 Merom-L"},
    {INTEL, 6, 0x17, 0x17, "Core 2 Penryn"},
    {INTEL, 6, 0x1A, 0x1A, "Core i7 Nehalem (Bloomfield)"},
    {INTEL, 6, 0x1C, 0x1C, "Atom Bonnell"},
    {INTEL, 6, 0x1D, 0x1D, "Xeon Dunnington"},
    {INTEL, 6, 0x1E, 0x1E, "Core i5/i7 Nehalem (Lynnfield)"},
    {INTEL, 6, 0x25, 0x25, "Core Westmere (Clarkdale)"},
    {INTEL, 6, 0x26, 0x26, "Atom Lincroft"},
    {INTEL, 6, 0x27, 0x27, "Atom Penwell"},
    {INTEL, 6, 0x2A, 0x2A, "Core Sandy Bridge"},
    {INTEL, 6, 0x2C, 0x2C, "Xeon Westmere-EP (Gulftown)"},
    {INTEL, 6, 0x2D, 0x2D, "Xeon Sandy Bridge-E"},
    {INTEL, 6, 0x2E, 0x2E, "Xeon Nehalem-EX"},
    {INTEL, 6, 0x2F, 0x2F, "Xeon Westmere-EX"},
    {INTEL, 6, 0x35, 0x35, "Atom Cloverview"},
    {INTEL, 6, 0x36, 0x36, "Atom Cedarview"},
    {INTEL, 6, 0x37, 0x37, "Atom Silvermont (Bay Trail)"},
    {INTEL, 6, 0x3A, 0x3A, "Core Ivy Bridge"},
    {INTEL, 6, 0x3C, 0x3C, "Core Haswell"},
    {INTEL, 6, 0x3D, 0x3D, "Core Broadwell"},
    {INTEL, 6, 0x3E, 0x3E, "Xeon Ivy Bridge-E"},
    {INTEL, 6, 0x3F, 0x3F, "Xeon Haswell-E"},
    {INTEL, 6, 0x45, 0x45, "Core Haswell-ULT"},
    {INTEL, 6, 0x46, 0x46, "Core Haswell (Crystal Well)"},
    {INTEL, 6, 0x47, 0x47, "Core Broadwell (Iris Pro)"},
    {INTEL, 6, 0x4A, 0x4A, "Atom Silvermont (Merrifield)"},
    {INTEL, 6, 0x4C, 0x4C, "Atom Airmont (Cherry Trail)"},
    {INTEL, 6, 0x4D, 0x4D, "Atom Silvermont (Avoton)"},
    {INTEL, 6, 0x4E, 0x4E, "Core Skylake (mobile)"},
    {INTEL, 6, 0x4F, 0x4F, "Xeon Broadwell-E"},
    {INTEL, 6, 0x55, 0x55, "Xeon Skylake-SP / Cascade Lake"},
    {INTEL, 6, 0x56, 0x56, "Xeon Broadwell-DE"},
    {INTEL, 6, 0x57, 0x57, "Xeon Phi Knights Landing"},
    {INTEL, 6, 0x5A, 0x5A, "Atom Airmont (Moorefield)"},
    {INTEL, 6, 0x5C, 0x5C, "Atom Goldmont (Apollo Lake)"},
    {INTEL, 6, 0x5E, 0x5E, "Core Skylake"},
    {INTEL, 6, 0x5F, 0x5F, "Atom Goldmont (Denverton)"},
    {INTEL, 6, 0x66, 0x66, "Core Cannon Lake"},
    {INTEL, 6, 0x6A, 0x6A, "Xeon Ice Lake-SP"},
    {INTEL, 6, 0x6C, 0x6C, "Xeon Ice Lake-D"},
    {INTEL, 6, 0x7A, 0x7A, "Atom Goldmont Plus (Gemini Lake)"},
    {INTEL, 6, 0x7D, 0x7E, "Core Ice Lake"},
    {INTEL, 6, 0x85, 0x85, "Xeon Phi Knights Mill"},
    {INTEL, 6, 0x86, 0x86, "Atom Tremont (Jacobsville)"},
    {INTEL, 6, 0x8A, 0x8A, "Core Lakefield"},
    {INTEL, 6, 0x8C, 0x8D, "Core Tiger Lake"},
    {INTEL, 6, 0x8E, 0x8E, "Core Kaby Lake (mobile)"},
    {INTEL, 6, 0x8F, 0x8F, "Xeon Sapphire Rapids"},
    {INTEL, 6, 0x96, 0x96, "Atom Tremont (Elkhart Lake)"},
    {INTEL, 6, 0x97, 0x97, "Core Alder Lake"},
    {INTEL, 6, 0x9A, 0x9A, "Core Alder Lake (mobile)"},
    {INTEL, 6, 0x9C, 0x9C, "Atom Tremont (Jasper Lake)"},
    {INTEL, 6, 0x9E, 0x9E, "Core Coffee Lake"},
    {INTEL, 6, 0xA5, 0xA6, "Core Comet Lake"},
    {INTEL, 6, 0xA7, 0xA7, "Core Rocket Lake"},
    {INTEL, 6, 0xAA, 0xAC, "Core Ultra Meteor Lake"},
    {INTEL, 6, 0xAD, 0xAE, "Xeon Granite Rapids"},
    {INTEL, 6, 0xAF, 0xAF, "Xeon Sierra Forest"},
    {INTEL, 6, 0xB6, 0xB6, "Atom Grand Ridge"},
    {INTEL, 6, 0xB7, 0xB7, "Core Raptor Lake"},
    {INTEL, 6, 0xBA, 0xBA, "Core Raptor Lake (mobile)"},
    {INTEL, 6, 0xBD, 0xBD, "Core Ultra Lunar Lake"},
    {INTEL, 6, 0xBE, 0xBE, "Core Alder Lake-N"},
    {INTEL, 6, 0xBF, 0xBF, "Core Raptor Lake Refresh"},
    {INTEL, 6, 0xC5, 0xC6, "Core Ultra Arrow Lake"},
    {INTEL, 6, 0xCC, 0xCC, "Core Ultra Panther Lake"},
    {INTEL, 6, 0xCF, 0xCF, "Xeon Emerald Rapids"},
    {INTEL, 6, 0xDD, 0xDD, "Xeon Clearwater Forest"},
    // Intel NetBurst.
    {INTEL, 15, 0, 1, "Pentium 4 Willamette"},
    {INTEL, 15, 2, 2, "Pentium 4 Northwood"},
    {INTEL, 15, 3, 4, "Pentium 4 Prescott"},
    {INTEL, 15, 6, 6, "Pentium 4 Cedar Mill"},
    // UMC.
    {UMC, 4, 1, 1, "U5D"},
    {UMC, 4, 2, 2, "U5S"},
    // AMD 486 to K7.
    {AMD, 4, 3, 3, "486DX2"},
    {AMD, 4, 7, 7, "486DX2WB"},
    {AMD, 4, 8, 8, "486DX4"},
    {AMD, 4, 9, 9, "486DX4WB"},
    {AMD, 4, 14, 14, "Am5x86-WT"},
    {AMD, 4, 15, 15, "Am5x86-WB"},
    {AMD, 5, 0, 0, "K5 SSA5"},
    {AMD, 5, 1, 3, "K5 5k86"},
    {AMD, 5, 6, 6, "K6"},
    {AMD, 5, 7, 7, "K6 Little Foot"},
    {AMD, 5, 8, 8, "K6-2"},
    {AMD, 5, 9, 9, "K6-III"},
    {AMD, 5, 10, 10, "Geode LX"},
    {AMD, 5, 13, 13, "K6-2+/K6-III+"},
    {AMD, 6, 1, 1, "Athlon (0.25 um)"},
    {AMD, 6, 2, 2, "Athlon (0.18 um)"},
    {AMD, 6, 3, 3, "Duron Spitfire"},
    {AMD, 6, 4, 4, "Athlon Thunderbird"},
    {AMD, 6, 6, 6, "Athlon XP Palomino"},
    {AMD, 6, 7, 7, "Duron Morgan"},
    {AMD, 6, 8, 8, "Athlon XP Thoroughbred"},
    {AMD, 6, 10, 10, "Athlon XP Barton"},
    // AMD K8 (family 15), by silicon revision.
    {AMD, 15, 0x04, 0x04, "Athlon 64 Clawhammer"},
    {AMD, 15, 0x05, 0x05, "Opteron Sledgehammer"},
    {AMD, 15, 0x07, 0x0B, "Athlon 64 Clawhammer"},
    {AMD, 15, 0x0C, 0x0F, "Athlon 64 Newcastle"},
    {AMD, 15, 0x10, 0x1F, "Athlon 64 Winchester"},
    {AMD, 15, 0x20, 0x3F, "Athlon 64 X2 Toledo/Venice"},
    {AMD, 15, 0x40, 0x5F, "Athlon 64 X2 Windsor"},
    {AMD, 15, 0x60, 0x7F, "Athlon 64 X2 Brisbane"},
    {AMD, 15, 0x80, 0xFF, "Athlon 64 / Opteron (K8)"},
    // AMD K10 to Zen 5.
    {AMD, 16, 0x02, 0x02, "Phenom Agena"},
    {AMD, 16, 0x04, 0x04, "Phenom II Deneb"},
    {AMD, 16, 0x05, 0x05, "Athlon II Propus"},
    {AMD, 16, 0x06, 0x06, "Athlon II Regor"},
    {AMD, 16, 0x08, 0x08, "Opteron Istanbul"},
    {AMD, 16, 0x09, 0x09, "Opteron Magny-Cours"},
    {AMD, 16, 0x0A, 0x0A, "Phenom II Thuban"},
    {AMD, 16, 0x00, 0xFF, "Phenom (K10)"},
    {AMD, 17, 0x00, 0xFF, "Turion X2 Ultra Griffin"},
    {AMD, 18, 0x00, 0xFF, "A-Series Llano"},
    {AMD, 20, 0x00, 0xFF, "E-Series Bobcat"},
    {AMD, 21, 0x01, 0x01, "FX Zambezi (Bulldozer)"},
    {AMD, 21, 0x02, 0x02, "FX Vishera (Piledriver)"},
    {AMD, 21, 0x10, 0x1F, "A-Series Trinity (Piledriver)"},
    {AMD, 21, 0x30, 0x3F, "A-Series Kaveri (Steamroller)"},
    {AMD, 21, 0x60, 0x7F, "A-Series Carrizo (Excavator)"},
    {AMD, 21, 0x00, 0xFF, "FX / A-Series (Bulldozer family)"},
    {AMD, 22, 0x30, 0x3F, "A-Series Beema (Puma)"},
    {AMD, 22, 0x00, 0xFF, "A-Series Kabini (Jaguar)"},
    {AMD, 23, 0x01, 0x01, "Ryzen / EPYC Zen (Summit Ridge)"},
    {AMD, 23, 0x08, 0x08, "Ryzen Zen+ (Pinnacle Ridge)"},
    {AMD, 23, 0x11, 0x11, "Ryzen Zen (Raven Ridge)"},
    {AMD, 23, 0x18, 0x18, "Ryzen Zen+ (Picasso)"},
    {AMD, 23, 0x20, 0x20, "Ryzen Zen (Dali)"},
    {AMD, 23, 0x31, 0x31, "EPYC Zen 2 (Rome)"},
    {AMD, 23, 0x60, 0x60, "Ryzen Zen 2 (Renoir)"},
    {AMD, 23, 0x68, 0x68, "Ryzen Zen 2 (Lucienne)"},
    {AMD, 23, 0x71, 0x71, "Ryzen Zen 2 (Matisse)"},
    {AMD, 23, 0x90, 0x9F, "Zen 2 (Van Gogh)"},
    {AMD, 23, 0xA0, 0xAF, "Ryzen Zen 2 (Mendocino)"},
    {AMD, 23, 0x00, 0xFF, "Ryzen / EPYC (Zen)"},
    {AMD, 25, 0x00, 0x0F, "EPYC Zen 3 (Milan)"},
    {AMD, 25, 0x10, 0x1F, "EPYC Zen 4 (Genoa)"},
    {AMD, 25, 0x20, 0x2F, "Ryzen Zen 3 (Vermeer)"},
    {AMD, 25, 0x40, 0x4F, "Ryzen Zen 3+ (Rembrandt)"},
    {AMD, 25, 0x50, 0x5F, "Ryzen Zen 3 (Cezanne)"},
    {AMD, 25, 0x60, 0x6F, "Ryzen Zen 4 (Raphael)"},
    {AMD, 25, 0x70, 0x7F, "Ryzen Zen 4 (Phoenix)"},
    {AMD, 25, 0xA0, 0xAF, "EPYC Zen 4c (Bergamo)"},
    {AMD, 25, 0x00, 0xFF, "Ryzen / EPYC (Zen 3/4)"},
    {AMD, 26, 0x00, 0x1F, "EPYC Zen 5 (Turin)"},
    {AMD, 26, 0x20, 0x2F, "Ryzen AI Zen 5 (Strix Point)"},
    {AMD, 26, 0x40, 0x4F, "Ryzen Zen 5 (Granite Ridge)"},
    {AMD, 26, 0x60, 0x6F, "Ryzen AI Zen 5 (Krackan Point)"},
    {AMD, 26, 0x70, 0x7F, "Ryzen AI Max Zen 5 (Strix Halo)"},
    {AMD, 26, 0x00, 0xFF, "Ryzen / EPYC (Zen 5)"},
    // Cyrix and VIA's Cyrix line.
    {CYRIX, 4, 4, 4, "MediaGX"},
    {CYRIX, 5, 2, 2, "6x86/6x86L"},
    {CYRIX, 5, 4, 4, "MediaGX MMX Enhanced"},
    {CYRIX, 6, 0, 0, "6x86MX/MII"},
    {CYRIX, 6, 5, 5, "Cyrix III Joshua"},
    // NexGen.
    {NEXGEN, 5, 0, 0, "Nx586"},
    // IDT / Centaur / VIA.
    {CENTAUR, 5, 4, 4, "WinChip C6"},
    {CENTAUR, 5, 8, 8, "WinChip 2"},
    {CENTAUR, 5, 9, 9, "WinChip 3"},
    {CENTAUR, 6, 6, 6, "C3 Samuel 1"},
    {CENTAUR, 6, 7, 7, "C3 Samuel 2/Ezra"},
    {CENTAUR, 6, 8, 8, "C3 Ezra-T"},
    {CENTAUR, 6, 9, 9, "C3 Nehemiah"},
    {CENTAUR, 6, 10, 10, "C7 Esther"},
    {CENTAUR, 6, 13, 13, "C7-M"},
    {CENTAUR, 6, 15, 15, "Nano Isaiah"},
    {CENTAUR, 7, 0x00, 0xFF, "CNS / ZhangJiang"},
    // Rise.
    {RISE, 5, 0, 0, "mP6 iDragon"},
    {RISE, 5, 2, 2, "mP6 iDragon II"},
    {RISE, 5, 8, 9, "mP6 iDragon II"},
    // Transmeta.
    {TRANSMETA, 5, 4, 4, "Crusoe TM3x00,TM5x00"},
    {TRANSMETA, 15, 2, 3, "Efficeon TM8x00"},
    // Hygon and Zhaoxin (x86 licensees of AMD and VIA cores).
    {HYGON, 24, 0x00, 0xFF, "Dhyana"},
    {ZHAOXIN, 7, 0x00, 0xFF, "KaiXian / KaiSheng"},
};

// ---- Identification ---------------------------------------------------------

// A "[cpu]" module message under the name of the public function.
#define CPU_LOG(level, format, ...)                                                                \
    do {                                                                                           \
        if (SYS_DbgGetFlag() & SYS_DBG_ON)                                                         \
            SYS_DbgMessage((level), "[cpu][%s:%d:%s()] " format, SYS_SourceName(__FILE__),         \
                           __LINE__, caller, ##__VA_ARGS__);                                       \
    } while (0)

SYS_CPU_t cpu;
bool have_cpuid = false;
bool identified = false;
std::mutex cpu_mutex;

long long NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Average of five counter-against-clock measurements over 50 ms sleeps.
float MeasureMhz() {
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        unsigned long long t0 = __rdtsc();
        long long n0 = NowNs();
        struct timespec pause = {0, 50 * 1000000L};
        while (nanosleep(&pause, &pause) != 0) {
        }
        unsigned long long t1 = __rdtsc();
        long long n1 = NowNs();
        if (n1 > n0) sum += (double)(t1 - t0) * 1000.0 / (double)(n1 - n0);
    }
    return (float)(sum / 5);
}

const char* ModelNameOf(int vendor, int family, int model) {
    for (const ModelName& m : models)
        if (m.vendor == vendor && m.family == family && model >= m.first && model <= m.last)
            return m.name;
    return nullptr;
}

// Fills the description; the log lines name the public entry point, which
// is the only caller.
void Identify(const char* caller) {
    unsigned max_leaf, a, b, c, d;
    // __get_cpuid_max toggles the ID flag on 32-bit processors and answers 0
    // when CPUID is missing.
    max_leaf = __get_cpuid_max(0, nullptr);
    if (max_leaf == 0) {
        snprintf(cpu.vendor, sizeof(cpu.vendor), "unknown");
        snprintf(cpu.name, sizeof(cpu.name), "unknown CPU");
        return;
    }
    have_cpuid = true;

    int dbg = SYS_DbgModuleLevel(SYS_DBG_CPU);
    CPU_LOG(dbg, "--- CPU\n");

    __cpuid(0, a, b, c, d);
    memcpy(cpu.vendor + 0, &b, 4);
    memcpy(cpu.vendor + 4, &d, 4);
    memcpy(cpu.vendor + 8, &c, 4);
    cpu.vendor[12] = 0;

    unsigned features_c = 0, features_d = 0;
    if (max_leaf >= 1) {
        __cpuid(1, a, b, c, d);
        cpu.stepping = a & 0xF;
        cpu.model = (a >> 4) & 0xF;
        cpu.family = (a >> 8) & 0xF;
        cpu.type = (a >> 12) & 0x3;
        cpu.ext_model = (a >> 16) & 0xF;
        cpu.ext_family = (a >> 20) & 0xFF;
        features_c = c;
        features_d = d;
    }
    unsigned ext_d = 0;
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000001) {
        __cpuid(0x80000001, a, b, c, d);
        ext_d = d;
    }

    cpu.mhz = MeasureMhz();

    int vendor = -1;
    for (int i = 0; i < VENDOR_COUNT; ++i)
        if (strcmp(cpu.vendor, vendors[i].id) == 0) vendor = i;
    int family = cpu.family + (cpu.family == 15 ? cpu.ext_family : 0);
    int model = cpu.model | ((cpu.family == 6 || cpu.family == 15) ? cpu.ext_model << 4 : 0);

    char rate[64];
    snprintf(rate, sizeof(rate), " %.2f MHz", cpu.mhz);
    const char* model_name = vendor >= 0 ? ModelNameOf(vendor, family, model) : nullptr;
    char numbered[32];
    if (!model_name && vendor == INTEL && cpu.family >= 13 && cpu.ext_family == 0) {
        snprintf(numbered, sizeof(numbered), "%d:%d", cpu.family, cpu.model);
        model_name = numbered;
    }
    if (model_name) {
        snprintf(cpu.name, sizeof(cpu.name), "%s %s%s", vendors[vendor].name, model_name, rate);
    } else {
        const char* who = vendor >= 0 ? vendors[vendor].name : cpu.vendor;
        snprintf(cpu.name, sizeof(cpu.name), "unknown %s %d. Generation CPU%s", who, family, rate);
        CPU_LOG(dbg, "unknown %s CPU:\n", who);
        CPU_LOG(dbg, "Vendor:   %s\n", cpu.vendor);
        CPU_LOG(dbg, "Type:     %d\n", cpu.type);
        CPU_LOG(dbg, "Family:   %d (ext: %d)\n", cpu.family, cpu.ext_family);
        CPU_LOG(dbg, "Model:    %d (ext: %d)\n", cpu.model, cpu.ext_model);
        CPU_LOG(dbg, "Stepping: %d\n", cpu.stepping);
    }
    CPU_LOG(dbg, "%s (%d:%d:%d)\n", cpu.name, family, model, cpu.stepping);

    struct Extension {
        int* flag;
        unsigned present;
        const char* off_switch;
        const char* tag;
    } extensions[] = {
        {&cpu.mmx, (features_d >> 23) & 1, "disable-mmx", "[mmx] "},
        {&cpu.mmxext, (ext_d >> 22) & 1, "disable-mmxext", "[mmx2] "},
        {&cpu.sse, (features_d >> 25) & 1, "disable-sse", "[sse] "},
        {&cpu.sse2, (features_d >> 26) & 1, "disable-sse2", "[sse2] "},
        {&cpu.sse3, features_c & 1, "disable-sse3", "[sse3] "},
        {&cpu.now3d, (ext_d >> 31) & 1, "disable-3dnow", "[3dnow] "},
        {&cpu.now3dext, (ext_d >> 30) & 1, "disable-3dnowext", "[3dnowext]"},
    };
    bool logging = (SYS_DbgGetFlag() & SYS_DBG_ON) && (dbg == 2 || SYS_DbgSwitch(SYS_DBG_ALL));
    CPU_LOG(dbg, " - ");
    bool any = false;
    for (Extension& e : extensions) {
        *e.flag = e.present && !SYS_CfgGet(e.off_switch, 0);
        if (*e.flag) {
            any = true;
            if (logging) SYS_DbgPrintf(0, "%s", e.tag);
        }
    }
    if (logging) SYS_DbgPrintf(0, "%s\n", any ? "" : "instruction set extensions not found.");
    errClear();
}

} // namespace

// The processor description (identified on the first call and kept); error
// 100 when the processor has no CPUID instruction.
SYS_CPU_t* SYS_GetCPU() {
    errClear();
    {
        std::lock_guard<std::mutex> lock(cpu_mutex);
        if (!identified) {
            identified = true;
            Identify(__func__);
        }
    }
    if (!have_cpuid) {
        SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_CPU), "[cpu]",
                "This processor dosent have CPUID instruction.\n");
        errSetLastError(SYS_ERR_CPUID);
    }
    return &cpu;
}

#endif
