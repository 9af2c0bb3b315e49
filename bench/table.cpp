// bench_table: turns bench_probe's result files into tables: each figure's median and min–max for
// every program, the ratios of the programs over the baseline, whether each goal holds, the tick
// accuracy of the programs that beep, a program against its bare-Qt twin focused and unfocused,
// and what a covered window costs beside a visible one.
//
// usage: bench_table DIR BASELINE REFERENCE PROGRAM... [--twin TWIN PROGRAM]
//   reads DIR/<phase>-<name>-<round>.txt; each PROGRAM is measured against BASELINE, and REFERENCE
//   (another implementation of the same clock) is shown beside them for comparison. After --twin,
//   PROGRAM is measured against TWIN, its own window in bare Qt, with the goals of a program that
//   holds the keyboard focus. Programs with runs of the covered phase get the covered table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One run's file: every "key value..." line, keys may repeat (cpu_window, rss_sample).
struct Run {
    // First part of the file name, such as "ticks" or "covered". It decides which tables a run
    // feeds, because several figures are taken from runs of one phase alone.
    std::string phase;
    // Numbers of each line, in file order for a repeated key, since a multimap keeps equal keys in
    // the order they were inserted. rssGrowth depends on that order to tell early samples from
    // late ones.
    std::multimap<std::string, std::vector<double>> lines;
    std::multimap<std::string, std::string> words;  // the rest of each line as text

    // First number of the first line with this key. A missing key and a line without numbers both
    // give nullopt, so callers can tell "not measured" from a measured zero.
    std::optional<double> get(const std::string& key) const {
        auto it = lines.find(key);
        if (it == lines.end() || it->second.empty()) return std::nullopt;
        return it->second[0];
    }
    // Copies the number lists of a repeated key in file order. A list may be empty or short, so an
    // extractor has to check the length before it indexes.
    std::vector<std::vector<double>> all(const std::string& key) const {
        std::vector<std::vector<double>> v;
        auto [b, e] = lines.equal_range(key);
        for (auto it = b; it != e; ++it) v.push_back(it->second);
        return v;
    }
};

// Splits each line into its key and the rest, then stores the rest twice: as text in words and as
// parsed numbers in lines. The phase is passed in because it comes from the file name, not from
// the contents.
Run readRun(const fs::path& path, std::string phase) {
    Run r{std::move(phase), {}};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        std::vector<double> values;
        std::string word, rest;
        // Skipping the blanks first keeps the stored text free of a leading space, which plugins()
        // needs because it matches its prefix at position 0. With nothing after the key, rest
        // stays empty.
        std::getline(s >> std::ws, rest);
        r.words.emplace(key, rest);
        // Reading to the end of the line left the stream in its end-of-file state. Without this
        // reset the loop below would stop at once and values would stay empty.
        s.clear();
        s.str(rest);
        while (s >> word) {
            try {
                // stod throws on a word that is not a number, and such a word is dropped. Indexes
                // therefore count numbers, not words: "a 3 b 4" becomes {3, 4}. A word that starts
                // with a number keeps that part, so "12ms" gives 12.
                values.push_back(std::stod(word));
            } catch (...) {
            }
        }
        r.lines.emplace(key, values);
    }
    return r;
}

// Takes a copy so that sorting leaves the caller's order alone. For an even count it averages the
// middle two: {4, 1, 3, 2} gives 2.5. The vector must not be empty, because n / 2 - 1 would wrap
// around; callers test for that first.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fmt(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Builds a cell such as "1.02 [1.00–1.05]". The dash for no values keeps an unmeasured figure
// apart from a zero and also protects median() from an empty vector.
std::string summary(const std::vector<double>& v, int decimals) {
    if (v.empty()) return "—";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return fmt(median(v), decimals) + " [" + fmt(*lo, decimals) + "–" + fmt(*hi, decimals) + "]";
}

// Display width of a UTF-8 text, counting each code point as one column.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "≤" takes three bytes
    // but adds one column, so labels with such signs still line up.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Pads by columns rather than bytes, which a printf field width would count. Text already as wide
// as the column is returned unchanged and never cut.
std::string pad(const std::string& s, std::size_t width) {
    return s + std::string(width > columns(s) ? width - columns(s) : 0, ' ');
}

using Extract = std::function<std::vector<double>(const Run&)>;

// Gives one value per run, or none when the run lacks the key. The empty result keeps such runs
// out of the median instead of pulling it towards zero.
Extract key(const std::string& k) {
    return [k](const Run& r) {
        auto v = r.get(k);
        return v ? std::vector<double>{*v} : std::vector<double>{};
    };
}

// Gives one value per line of the key, so a run with several lines adds several values. Without f
// the value is column i itself. With f, i still serves as the length check, so it should be the
// highest index that f reads.
Extract column(const std::string& k, std::size_t i, std::function<double(const std::vector<double>&)> f = {}) {
    return [k, i, f](const Run& r) {
        std::vector<double> out;
        for (const auto& line : r.all(k))
            if (line.size() > i) out.push_back(f ? f(line) : line[i]);
        return out;
    };
}

// The probe's states of the window: as launched, focus moved away, covered.
enum State { Launched = 0, Unfocused = 1, Covered = 2 };

// cpu_window lines (seconds, CPU ms, voluntary and involuntary switches, bytes written, state) of
// one state; a line without a state is the launched one.
Extract windows(State state, std::function<double(const std::vector<double>&)> f) {
    // The length test covers indexes 0 to 3, which the rate functions read. A line "60 30 61 4
    // 1200 1" has state 1 and counts as Unfocused, while "60 30 61 4" has no sixth number and
    // counts as Launched.
    return [state, f](const Run& r) {
        std::vector<double> out;
        for (const auto& line : r.all("cpu_window"))
            if (line.size() > 3 && (line.size() > 5 ? int(line[5]) : 0) == state) out.push_back(f(line));
        return out;
    };
}

// tick_bytes lines (state, median bytes from one bell to the next, ticks) of one state.
Extract tickBytes(State state) {
    // Here the state is the first number, unlike in cpu_window lines where it is the sixth. The
    // result is the median the probe already took for that state, so the tables show a median of
    // medians.
    return [state](const Run& r) {
        std::vector<double> out;
        for (const auto& line : r.all("tick_bytes"))
            if (line.size() > 1 && int(line[0]) == state) out.push_back(line[1]);
        return out;
    };
}

// RSS at the last sample less RSS one CPU window in: growth once the program has settled.
std::vector<double> rssGrowth(const Run& r) {
    const auto samples = r.all("rss_sample");
    // At least three samples are needed so that the last one differs from the second, which is the
    // starting point. Values 5000, 5200, 5230 and 5240 give a growth of 40; the first sample is
    // left out of the sum.
    if (samples.size() < 3) return {};
    return {samples.back()[1] - samples[1][1]};
}

// The Qt plugins a run had mapped ("imageformats/libqgif.so" becomes "gif" under its kind).
std::vector<std::string> plugins(const Run& r, const std::string& kind) {
    std::vector<std::string> names;
    auto [b, e] = r.words.equal_range("plugin");
    for (auto it = b; it != e; ++it) {
        const std::string& p = it->second;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // that does not search the rest of the text.
        if (p.rfind(kind + "/", 0) != 0) continue;
        std::string name = p.substr(kind.size() + 1);
        // "libqjpeg.so" loses its first four characters and then everything from ".so" on, which
        // leaves "jpeg". A name without that prefix keeps its beginning.
        if (name.rfind("libq", 0) == 0) name = name.substr(4);
        if (const auto dot = name.find(".so"); dot != std::string::npos) name = name.substr(0, dot);
        names.push_back(name);
    }
    return names;
}

// The first row is the header and fixes the number of columns. Every row must have at most that
// many cells, since width is indexed by cell position; a shorter row is fine.
void printTable(const std::vector<std::vector<std::string>>& cells) {
    std::vector<std::size_t> width(cells[0].size(), 0);
    for (const auto& r : cells)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], columns(r[i]));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        std::string line;
        // The two extra columns are the gap between neighbouring cells. They also pad the last
        // cell, which is why trailing blanks are removed afterwards.
        for (std::size_t i = 0; i < cells[k].size(); ++i) line += pad(cells[k][i], width[i] + 2);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
        if (k == 0) std::printf("%s\n", std::string(columns(line), '-').c_str());
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_table DIR BASELINE REFERENCE PROGRAM...\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string baseline = argv[2], reference = argv[3];
    std::vector<std::string> programs(argv + 4, argv + argc);
    // An empty twin means the option was not given, and the whole twin section is then skipped.
    std::string twin, twinned;  // a program measured against its own bare-Qt window
    if (const auto at = std::find(programs.begin(), programs.end(), "--twin"); at != programs.end()) {
        // The option must come last with exactly two names after it: the iterator distance counts
        // "--twin" itself, so 3 means option, twin and program.
        if (programs.end() - at != 3) {
            std::fprintf(stderr, "usage: bench_table DIR BASELINE REFERENCE PROGRAM... [--twin TWIN PROGRAM]\n");
            return 2;
        }
        // The names are copied out before the erase below, which invalidates the iterator.
        // Removing them from programs also keeps this program out of the baseline goals, as it has
        // goals of its own.
        twin = at[1], twinned = at[2];
        programs.erase(at, programs.end());
    }
    // shown holds the columns of the figures table and the programs that must have runs. compared
    // leaves out the baseline, whose ratio to itself says nothing, and the twin pair, which gets
    // its own ratio table.
    std::vector<std::string> shown{reference, baseline}, compared{reference};
    shown.insert(shown.end(), programs.begin(), programs.end());
    if (!twin.empty()) shown.insert(shown.end(), {twin, twinned});
    compared.insert(compared.end(), programs.begin(), programs.end());

    std::map<std::string, std::vector<Run>> runs;  // by program
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt") continue;
        // The phase ends at the first hyphen and the round starts after the last one, so program
        // names may contain hyphens: "ticks-my-clock-3.txt" is phase "ticks" of program
        // "my-clock". Names with fewer than two hyphens are skipped.
        const auto first = name.find('-'), last = name.rfind('-');
        if (first == std::string::npos || first == last) continue;
        const std::string program = name.substr(first + 1, last - first - 1);
        runs[program].push_back(readRun(entry.path(), name.substr(0, first)));
    }
    // Stops before anything is printed when a column would have no runs at all. Individual figures
    // may still be missing later, and those show as a dash.
    for (const auto& p : shown)
        if (runs[p].empty()) {
            std::fprintf(stderr, "bench_table: no runs of %s in %s\n", p.c_str(), dir.c_str());
            return 2;
        }

    // Pools the values of all matching runs into one list. With ticksOnly set it reads the "ticks"
    // phase alone; otherwise runs of any phase contribute, as for start-up time and memory.
    auto gather = [&](const std::string& program, const Extract& f, bool ticksOnly) {
        std::vector<double> v;
        for (const Run& r : runs[program])
            if (!ticksOnly || r.phase == "ticks")
                for (double x : f(r)) v.push_back(x);
        return v;
    };

    // cpu_window lines: window seconds, CPU ms, voluntary and involuntary switches, bytes, state.
    auto perMinute = [](const std::vector<double>& l) { return l[1] * 60 / l[0]; };
    // Voluntary switches stand for wake-ups here, because a process that blocks and is woken again
    // makes one such switch. 31 of them in 30 s give about 1.03 per second.
    auto wakeups = [](const std::vector<double>& l) { return l[2] / l[0]; };
    auto switches = [](const std::vector<double>& l) { return (l[2] + l[3]) / l[0]; };
    auto bytesPerSecond = [](const std::vector<double>& l) { return l.size() > 4 ? l[4] / l[0] : NAN; };
    // Like key(), but divides the kB value by 1024 for the MB columns.
    auto mb = [](const std::string& k) {
        return [k](const Run& r) {
            auto v = r.get(k);
            return v ? std::vector<double>{*v / 1024} : std::vector<double>{};
        };
    };
    // Memory is read this many seconds after exec (10 s in the full mode).
    std::string memAt = "?";
    // Must run before the figures are built, because their labels copy memAt. The time is read
    // from the baseline's runs and labels every program's column; it stays "?" when none of them
    // has it.
    for (const Run& r : runs[baseline])
        if (auto v = r.get("mem_at_s")) memAt = fmt(*v, 0);
    // One table row: its label, how to get its values from a run, whether it is limited to the
    // "ticks" phase, and the decimals to print.
    struct Figure {
        std::string label;
        Extract f;
        bool ticksOnly;
        int decimals;
    };
    // These figures have names because the goals and the twin table use them again. Each
    // definition is shared, so a change here alters the figures table and the judgement together.
    const Figure wake{"wake-ups per second while ticking", windows(Launched, wakeups), true, 2};
    const Figure cpu{"CPU per 60 s of ticking (ms)", windows(Launched, perMinute), true, 1};
    const Figure bytes{"bytes written (to the X server) per second", windows(Launched, bytesPerSecond), true, 0};
    const Figure tickB{"bytes written from one tick to the next", tickBytes(Launched), true, 0};
    const Figure wakeAway{"  focus away: wake-ups per second", windows(Unfocused, wakeups), true, 2};
    const Figure cpuAway{"  focus away: CPU per 60 s (ms)", windows(Unfocused, perMinute), true, 1};
    const Figure bytesAway{"  focus away: bytes per second", windows(Unfocused, bytesPerSecond), true, 0};
    const Figure tickAway{"  focus away: bytes from one tick to the next", tickBytes(Unfocused), true, 0};
    const Figure typeP50{"key press → painted frame, p50 (ms)", key("type_latency_p50_ms"), true, 2};
    const Figure typeP95{"key press → painted frame, p95 (ms)", key("type_latency_p95_ms"), true, 2};
    const Figure start{"exec → first painted frame (ms)", key("startup_ms"), false, 1};
    const Figure rss{"RSS " + memAt + " s after exec (MB)", mb("rss_kb"), false, 1};
    const Figure pss{"PSS " + memAt + " s after exec (MB)", mb("pss_kb"), false, 1};
    const std::vector<Figure> figures{
        wake,
        {"  all context switches per second", column("cpu_window", 3, switches), true, 2},
        cpu,
        start,
        {"  exec → window mapped (ms)", key("map_ms"), false, 1},
        rss,
        pss,
        {"  anonymous RSS (MB)", mb("rss_anon_kb"), false, 1},
        {"  anonymous PSS (MB)", mb("pss_anon_kb"), false, 1},
        {"peak RSS over a ticking run (MB)", mb("hwm_end_kb"), true, 1},
        {"threads", key("threads"), false, 0},
        bytes,
        tickB,
        wakeAway,
        cpuAway,
        bytesAway,
        tickAway,
        typeP50,
        typeP95,
        {"  keys typed", key("keys_typed"), true, 0},
        {"  keys left out: a tick painted in between", key("keys_with_tick"), true, 0},
        {"  keys with no frame painted", key("keys_unpainted"), true, 0},
    };
    // Median of each figure; the medians are what the ratios and the goals compare.
    auto med = [&](const std::string& p, const Figure& f) -> std::optional<double> {
        const auto v = gather(p, f.f, f.ticksOnly);
        if (v.empty()) return std::nullopt;
        return median(v);
    };
    auto ratioTo = [&](const std::string& p, const std::string& base, const Figure& f) -> std::optional<double> {
        // Divides median by median instead of pairing up runs, so the two programs may have
        // different numbers of runs. A missing side or a zero base gives nullopt, which also
        // avoids dividing by zero.
        const auto a = med(p, f), b = med(base, f);
        if (!a || !b || *b == 0) return std::nullopt;
        return *a / *b;
    };
    auto ratio = [&](const std::string& p, const Figure& f) { return ratioTo(p, baseline, f); };
    // The image plugins every run had mapped 10 s after exec, pooled: "gif ico jpeg", or "none".
    auto pluginCell = [&](const std::string& p) {
        std::map<std::string, int> seen;
        int measured = 0;
        for (const Run& r : runs[p]) {
            // A run without this line did not record its plugins. It is left out of the count, so
            // it cannot pass for a run that had none mapped.
            if (!r.get("plugins_mapped")) continue;
            ++measured;
            for (const auto& n : plugins(r, "imageformats")) ++seen[n];
        }
        if (!measured) return std::string("—");
        std::string cell;
        // The map yields the names in alphabetical order. A plugin found in part of the measured
        // runs carries its share: with 5 measured runs and "gif" in 2 of them the cell reads
        // "gif(2/5)".
        for (const auto& [n, count] : seen)
            cell += (cell.empty() ? "" : " ") + n +
                    (count == measured ? "" : "(" + std::to_string(count) + "/" + std::to_string(measured) + ")");
        // "none" means measured and empty, while the dash above means not measured. The image
        // plugin goal compares against these exact texts, so changing either one changes that
        // goal's result.
        return cell.empty() ? std::string("none") : cell;
    };

    std::printf("Figures: median [min–max] over the runs\n\n");
    {
        std::vector<std::vector<std::string>> cells{{"figure"}};
        for (const auto& p : shown) cells[0].push_back(p);
        for (const Figure& f : figures) {
            std::vector<std::string> row{f.label};
            bool any = false;
            for (const auto& p : shown) {
                const auto v = gather(p, f.f, f.ticksOnly);
                any |= !v.empty();
                row.push_back(summary(v, f.decimals));
            }
            // A figure that no program measured is dropped instead of printed as a row of dashes.
            if (any) cells.push_back(row);
        }
        std::vector<std::string> row{"image plugins mapped " + memAt + " s after exec"};
        for (const auto& p : shown) row.push_back(pluginCell(p));
        cells.push_back(row);
        printTable(cells);
    }

    std::printf("Ratios to %s, medians of this interleaved run\n\n", baseline.c_str());
    {
        std::vector<std::vector<std::string>> cells{{"figure"}};
        for (const auto& p : compared) cells[0].push_back(p + "/" + baseline);
        for (const Figure& f : figures) {
            std::vector<std::string> row{f.label};
            bool any = false;
            for (const auto& p : compared) {
                const auto r = ratio(p, f);
                any |= bool(r);
                row.push_back(r ? fmt(*r, 3) : "—");
            }
            if (any) cells.push_back(row);
        }
        printTable(cells);
    }

    std::printf("Goals, each for every program\n\n");
    // Both counters run on through the twin and covered sections and are printed in the last line.
    // A row counts as one goal however many programs it judges.
    int met = 0, goals = 0;
    {
        std::vector<std::vector<std::string>> cells{{"goal"}};
        for (const auto& p : programs) cells[0].push_back(p);
        cells[0].push_back("met");
        // Calls judge once per program for the cell text and the result. A nullopt result shows no
        // yes or NO in its own cell but still fails the row.
        auto addGoal =
            [&](const std::string& label,
                const std::function<std::pair<std::string, std::optional<bool>>(const std::string&)>& judge) {
                std::vector<std::string> row{label};
                int ok = 0, judged = 0;
                for (const auto& p : programs) {
                    const auto [shownValue, holds] = judge(p);
                    row.push_back(shownValue + (holds ? (*holds ? "  yes" : "  NO") : ""));
                    if (holds) ++judged, ok += *holds;
                }
                // A program without a measurement makes judged smaller than the number of
                // programs, so a goal cannot be met by data that is absent. With three programs,
                // two passing and one unmeasured, the row says NO.
                const bool all = judged == int(programs.size()) && ok == judged;
                row.push_back(all ? "yes" : "NO");
                ++goals, met += all;
                cells.push_back(row);
            };
        addGoal("wake-ups ≤ 1.05 per second while ticking", [&](const std::string& p) {
            const auto v = med(p, wake);
            return std::pair{v ? fmt(*v, 2) + "/s" : "—", v ? std::optional<bool>(*v <= 1.05) : std::nullopt};
        });
        auto ratioGoal = [&](const Figure& f, double limit) {
            // limit is copied because it is a parameter of ratioGoal, which has returned by the
            // time addGoal calls this function.
            return [&, limit](const std::string& p) {
                const auto r = ratio(p, f);
                return std::pair{r ? fmt(*r, 3) + "×" : "—", r ? std::optional<bool>(*r <= limit) : std::nullopt};
            };
        };
        addGoal("CPU per 60 s ≤ 0.6 × " + baseline, ratioGoal(cpu, 0.6));
        addGoal("exec → first frame ≤ 0.85 × " + baseline, ratioGoal(start, 0.85));
        addGoal("RSS ≤ " + baseline, ratioGoal(rss, 1.0));
        addGoal("PSS ≤ " + baseline, ratioGoal(pss, 1.0));
        // None of the programs reads a picture in a format that needs a plugin.
        addGoal("no image plugin mapped (it uses none)", [&](const std::string& p) {
            const std::string cell = pluginCell(p);
            // The dash becomes nullopt, so a program whose plugins were not recorded fails the
            // goal through addGoal's count.
            return std::pair{cell, cell == "—" ? std::nullopt : std::optional<bool>(cell == "none")};
        });
        printTable(cells);
    }

    // Runs of one phase, and how many of them wrote "key 1": the probe's checks that a focus or a
    // cover really took.
    auto inPhase = [&](const std::string& p, const Extract& f, const std::string& phase) {
        std::vector<double> v;
        for (const Run& r : runs[p])
            if (r.phase == phase)
                for (double x : f(r)) v.push_back(x);
        return v;
    };
    auto confirmed = [&](const std::string& p, const std::vector<std::string>& keys, const std::string& phase) {
        int yes = 0, all = 0;
        for (const Run& r : runs[p]) {
            if (r.phase != phase) continue;
            ++all;
            bool ok = true;
            // A run counts as confirmed when each listed key is present with the value 1. A
            // missing key is read as 0, so a check that was not recorded counts as failed.
            for (const auto& k : keys) ok = ok && r.get(k).value_or(0) == 1;
            yes += ok;
        }
        return std::pair{yes, all};
    };
    auto count = [](std::pair<int, int> c) { return std::to_string(c.first) + " of " + std::to_string(c.second); };
    auto verdict = [](bool ok) { return std::string(ok ? "yes" : "NO"); };

    // A program that holds the keyboard focus, against its own window in bare Qt.
    if (!twin.empty()) {
        std::printf("%s against %s (its window in bare Qt), medians of this interleaved run\n\n", twinned.c_str(),
                    twin.c_str());
        const auto focused = confirmed(twinned, {"focused_input", "focused_active"}, "ticks");
        const auto away = confirmed(twinned, {"unfocused_input", "unfocused_active"}, "ticks");
        const auto twinFocused = confirmed(twin, {"focused_input", "focused_active"}, "ticks");
        const auto twinAway = confirmed(twin, {"unfocused_input", "unfocused_active"}, "ticks");
        std::vector<std::vector<std::string>> cells{{"figure", twin, twinned, twinned + "/" + twin}};
        cells.push_back({"tick runs focused as CPU starts", count(twinFocused), count(focused), ""});
        cells.push_back({"tick runs whose focus moved away", count(twinAway), count(away), ""});
        // A list of pointers avoids copying the figures with their extractors. Focused and
        // unfocused versions stand next to each other so that their rows can be compared directly.
        for (const Figure* f : {&wake, &wakeAway, &cpu, &cpuAway, &start, &rss, &pss, &bytes, &bytesAway, &tickB,
                                &tickAway, &typeP50, &typeP95}) {
            const auto a = med(twin, *f), b = med(twinned, *f), r = ratioTo(twinned, twin, *f);
            cells.push_back(
                {f->label, a ? fmt(*a, f->decimals) : "—", b ? fmt(*b, f->decimals) : "—", r ? fmt(*r, 3) + "×" : "—"});
        }
        printTable(cells);

        // One unconfirmed run of either program makes this false, and the goals that depend on the
        // focus then fail whatever their figures say. 4 of 5 confirmed is not enough.
        const bool hadFocus =
            focused.second > 0 && focused.first == focused.second && twinFocused.first == twinFocused.second;
        const bool lostFocus = away.second > 0 && away.first == away.second && twinAway.first == twinAway.second;
        std::vector<std::vector<std::string>> goalCells{{"goal", twinned, "met"}};
        // Unlike addGoal, this takes a value and a result already worked out by the caller. A
        // missing value shows a dash and counts as not met, even if holds is true.
        auto goal = [&](const std::string& label, std::optional<double> value, const std::string& shownValue,
                        bool holds) {
            const bool ok = value && holds;
            goalCells.push_back({label, value ? shownValue : "—", verdict(ok)});
            ++goals, met += ok;
        };
        const auto w = med(twinned, wake);
        goal("focused and idle: wake-ups ≤ 1.05 per second", w, w ? fmt(*w, 2) + "/s" : "",
             hadFocus && w && *w <= 1.05);
        const auto c = ratioTo(twinned, twin, cpu);
        goal("focused: CPU per 60 s ≤ 0.6 × " + twin, c, c ? fmt(*c, 3) + "×" : "", hadFocus && c && *c <= 0.6);
        const auto ca = ratioTo(twinned, twin, cpuAway);
        goal("focus away: CPU per 60 s ≤ 0.6 × " + twin, ca, ca ? fmt(*ca, 3) + "×" : "",
             lostFocus && ca && *ca <= 0.6);
        const auto tb = med(twinned, tickB), tba = med(twinned, tickAway);
        // The larger of the two medians has to stay within the limit: 900 bytes focused and 1400
        // unfocused are judged as 1400. When the unfocused median is missing, the focused one is
        // used by itself.
        const std::optional<double> worst = tb && tba ? std::optional(std::max(*tb, *tba)) : tb;
        goal("bytes to the X server per tick ≤ 1.5 kB, focused and not", worst, worst ? fmt(*worst, 0) + " B" : "",
             worst && *worst <= 1500);
        const auto tp = med(twinned, typeP50), tpTwin = med(twin, typeP50);
        // The limit is the twin's own median, not a fixed number, so both must exist. The cell
        // shows the program's value with the twin's in brackets.
        goal("key press → painted frame, p50 ≤ " + twin + "'s", tp && tpTwin ? tp : std::nullopt,
             tp && tpTwin ? fmt(*tp, 2) + " ms (" + fmt(*tpTwin, 2) + ")" : "", tp && tpTwin && *tp <= *tpTwin);
        // These rows explain a NO that comes from the test conditions and not from the program's
        // speed. They do not count as goals.
        if (!hadFocus) goalCells.push_back({"  (the window manager did not give every window the focus)", "", ""});
        if (!lostFocus) goalCells.push_back({"  (not every window lost the focus when it was moved)", "", ""});
        printTable(goalCells);
    }

    // Covered: the same program's figures while its window is fully covered, beside visible.
    std::vector<std::string> coveredShown;
    // The section appears only if some program has covered runs, so a benchmark without that phase
    // prints the other tables as before.
    for (const auto& p : shown)
        if (std::any_of(runs[p].begin(), runs[p].end(), [](const Run& r) { return r.phase == "covered"; }))
            coveredShown.push_back(p);
    if (!coveredShown.empty()) {
        std::printf("Covered: a window of the probe's over the whole screen, medians over the covered runs\n\n");
        std::vector<std::vector<std::string>> cells{{"figure"}};
        for (const auto& p : coveredShown) cells[0].push_back(p);
        auto medIn = [&](const std::string& p, const Extract& f) -> std::optional<double> {
            const auto v = inPhase(p, f, "covered");
            if (v.empty()) return std::nullopt;
            return median(v);
        };
        struct Pair {
            std::string what;
            std::function<double(const std::vector<double>&)> f;
            int decimals;
        };
        const std::vector<Pair> pairs{{"CPU per 60 s (ms)", perMinute, 1},
                                      {"wake-ups per second", wakeups, 2},
                                      {"bytes written per second", bytesPerSecond, 0}};
        std::vector<std::string> obscured{"runs whose window was reported fully obscured"};
        for (const auto& p : coveredShown) obscured.push_back(count(confirmed(p, {"covered_obscured"}, "covered")));
        cells.push_back(obscured);
        for (const Pair& pr : pairs) {
            std::vector<std::string> vis{pr.what + ", visible"}, cov{pr.what + ", covered"}, rat{"  covered/visible"};
            for (const auto& p : coveredShown) {
                // Both medians come from runs of the covered phase: the windows measured before
                // the cover went up are the visible side. The "ticks" runs are left out, so other
                // phases cannot shift the comparison.
                const auto v = medIn(p, windows(Launched, pr.f)), c = medIn(p, windows(Covered, pr.f));
                vis.push_back(v ? fmt(*v, pr.decimals) : "—");
                cov.push_back(c ? fmt(*c, pr.decimals) : "—");
                rat.push_back(v && c && *v != 0 ? fmt(*c / *v, 3) + "×" : "—");
            }
            cells.push_back(vis), cells.push_back(cov), cells.push_back(rat);
        }
        printTable(cells);

        // Judged for the programs built on the runtime, not for the bare-Qt windows or xclock.
        std::vector<std::string> judged;
        // The twinned program is added by name because it was removed from programs when the
        // arguments were read.
        for (const auto& p : coveredShown)
            if (p == twinned || std::find(programs.begin(), programs.end(), p) != programs.end()) judged.push_back(p);
        if (!judged.empty()) {
            std::vector<std::vector<std::string>> goalCells{{"goal"}};
            for (const auto& p : judged) goalCells[0].push_back(p);
            goalCells[0].push_back("met");
            std::vector<std::string> row{"covered: CPU per 60 s ≤ 0.75 × visible"};
            bool all = true;
            for (const auto& p : judged) {
                const auto v = medIn(p, windows(Launched, perMinute)), c = medIn(p, windows(Covered, perMinute));
                const auto seen = confirmed(p, {"covered_obscured"}, "covered");
                // Besides the limit, every covered run must have reported its window as fully
                // obscured. A visible median of 20 ms allows up to 15 ms covered, but one
                // unconfirmed run still turns this into a NO.
                const bool ok = v && c && *v > 0 && *c <= 0.75 * *v && seen.first == seen.second;
                row.push_back(v && c && *v > 0 ? fmt(*c / *v, 3) + "×  " + verdict(ok) : "—  NO");
                all = all && ok;
            }
            row.push_back(verdict(all));
            // All judged programs share this one row, so the section adds a single goal to the
            // totals.
            ++goals, met += all;
            goalCells.push_back(row);
            printTable(goalCells);
        }
    }

    // Tick accuracy of the programs whose ticks are heard (they beep): absolute targets, every run.
    enum class Target { AbsBelow, Zero, None };
    struct TickRow {
        std::string label;
        Extract f;
        int decimals;
        Target target;
        double limit;
    };
    const std::vector<TickRow> tickRows{
        {"ticks heard", key("ticks"), 0, Target::None, 0},
        {"ticks missed", key("ticks_missed"), 0, Target::Zero, 0},
        {"ticks bunched (two in one slot)", key("ticks_bunched"), 0, Target::Zero, 0},
        {"drift over the run, fitted (ms)", key("drift_fit_ms"), 3, Target::AbsBelow, 1},
        {"drift of the last ticks (ms)", key("drift_end_ms"), 3, Target::AbsBelow, 5},
        {"jitter p50 (ms)", key("jitter_p50_ms"), 3, Target::None, 0},
        {"jitter p99 (ms)", key("jitter_p99_ms"), 3, Target::AbsBelow, 5},
        {"jitter max (ms)", key("jitter_max_ms"), 3, Target::None, 0},
        {"tick to painted frame, p50 (ms)", key("paint_latency_p50_ms"), 3, Target::None, 0},
        {"displayed seconds skipped", key("seconds_skipped"), 0, Target::Zero, 0},
        {"displayed seconds shown twice", key("seconds_twice"), 0, Target::Zero, 0},
        {"  ticks within 3 ms after a second began", key("seconds_ambiguous"), 0, Target::None, 0},
        {"  estimates the pixels contradict", key("seconds_inconsistent"), 0, Target::Zero, 0},
        {"resident memory growth over the run (kB)", rssGrowth, 0, Target::AbsBelow, 100},
    };
    std::vector<std::string> heard;  // programs with ticks, and the baseline beside them
    // A program counts as heard when one of its "ticks" runs has a "ticks" line, so silent
    // programs get no column here.
    for (const auto& p : programs)
        if (!gather(p, key("ticks"), true).empty()) heard.push_back(p);
    int tickMisses = 0;
    if (!heard.empty()) {
        std::printf("Ticks of the programs that beep (targets hold in every run of each)\n\n");
        std::vector<std::vector<std::string>> cells{{"figure"}};
        for (const auto& p : heard) cells[0].push_back(p);
        cells[0].push_back(baseline);
        cells[0].push_back("target");
        cells[0].push_back("holds");
        for (const TickRow& row : tickRows) {
            std::vector<std::string> line{row.label};
            // Stays unset while no program has been judged for this row, and the last cell is then
            // blank instead of yes or NO.
            std::optional<bool> all;
            for (const auto& p : heard) {
                const auto v = gather(p, row.f, true);
                line.push_back(summary(v, row.decimals));
                // A program without this figure is passed over here and does not fail the row,
                // unlike in the goals above where a missing value means NO.
                if (v.empty() || row.target == Target::None) continue;
                // Tests the single runs rather than their median, so one bad run is enough to miss
                // the target. With a limit of 1, a drift of -1.2 ms fails, and so does exactly 1,
                // because the comparison is strict.
                const bool ok =
                    row.target == Target::Zero
                        ? std::all_of(v.begin(), v.end(), [](double x) { return x == 0; })
                        : std::all_of(v.begin(), v.end(), [&](double x) { return std::fabs(x) < row.limit; });
                all = all.value_or(true) && ok;
            }
            // The baseline is printed for comparison and is not part of the verdict, since the
            // loop above covers the heard programs alone.
            line.push_back(summary(gather(baseline, row.f, true), row.decimals));
            line.push_back(row.target == Target::Zero       ? "0 every run"
                           : row.target == Target::AbsBelow ? "|x| < " + fmt(row.limit, 0) + " every run"
                                                            : "—");
            line.push_back(all ? (*all ? "yes" : "NO") : "");
            // Counts rows, not programs or runs: two programs missing the same target add one.
            if (all && !*all) ++tickMisses;
            cells.push_back(line);
        }
        printTable(cells);
    }

    std::printf("runs:");
    for (const auto& p : shown) std::printf(" %zu of %s;", runs[p].size(), p.c_str());
    std::printf(" goals met: %d of %d; tick targets missed: %d\n", met, goals, tickMisses);
    // Missed goals do not change the exit status; 2 is returned for wrong arguments or a program
    // without runs. A script that needs the result has to read the printed totals.
    return 0;
}
