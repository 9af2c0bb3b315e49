// bench_table: turns bench_probe's result files into the table of medians, min–max, ratios of
// the runtime program over the baseline, and whether each target holds.
//
// usage: bench_table DIR A B   (reads DIR/<phase>-<A|B>-<round>.txt; A is measured against B)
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
    std::string phase;
    std::multimap<std::string, std::vector<double>> lines;

    std::optional<double> get(const std::string& key) const {
        auto it = lines.find(key);
        if (it == lines.end() || it->second.empty()) return std::nullopt;
        return it->second[0];
    }
    std::vector<std::vector<double>> all(const std::string& key) const {
        std::vector<std::vector<double>> v;
        auto [b, e] = lines.equal_range(key);
        for (auto it = b; it != e; ++it) v.push_back(it->second);
        return v;
    }
};

Run readRun(const fs::path& path, std::string phase) {
    Run r{std::move(phase), {}};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        std::vector<double> values;
        std::string word;
        while (s >> word) {
            try {
                values.push_back(std::stod(word));
            } catch (...) {
            }
        }
        r.lines.emplace(key, values);
    }
    return r;
}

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

std::string summary(const std::vector<double>& v, int decimals) {
    if (v.empty()) return "—";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return fmt(median(v), decimals) + " [" + fmt(*lo, decimals) + "–" + fmt(*hi, decimals) + "]";
}

// Display width of a UTF-8 text, counting each code point as one column.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string pad(const std::string& s, std::size_t width) {
    return s + std::string(width > columns(s) ? width - columns(s) : 0, ' ');
}

using Extract = std::function<std::vector<double>(const Run&)>;

Extract key(const std::string& k) {
    return [k](const Run& r) {
        auto v = r.get(k);
        return v ? std::vector<double>{*v} : std::vector<double>{};
    };
}

Extract column(const std::string& k, std::size_t i, std::function<double(const std::vector<double>&)> f = {}) {
    return [k, i, f](const Run& r) {
        std::vector<double> out;
        for (const auto& line : r.all(k))
            if (line.size() > i) out.push_back(f ? f(line) : line[i]);
        return out;
    };
}

// RSS at the last sample less RSS one CPU window in: growth once the program has settled.
std::vector<double> rssGrowth(const Run& r) {
    const auto samples = r.all("rss_sample");
    if (samples.size() < 3) return {};
    return {samples.back()[1] - samples[1][1]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_table DIR A B\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string a = argv[2], b = argv[3];
    std::map<std::string, std::vector<Run>> runs;  // by program
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt") continue;
        const auto first = name.find('-'), last = name.rfind('-');
        if (first == std::string::npos || first == last) continue;
        const std::string program = name.substr(first + 1, last - first - 1);
        runs[program].push_back(readRun(entry.path(), name.substr(0, first)));
    }
    if (runs[a].empty() || runs[b].empty()) {
        std::fprintf(stderr, "bench_table: no runs of %s or %s in %s\n", a.c_str(), b.c_str(), dir.c_str());
        return 2;
    }

    auto gather = [&](const std::string& program, const Extract& f, bool ticksOnly) {
        std::vector<double> v;
        for (const Run& r : runs[program])
            if (!ticksOnly || r.phase == "ticks")
                for (double x : f(r)) v.push_back(x);
        return v;
    };

    enum class Target { Ratio, AbsBelow, Zero, None };
    struct Row {
        std::string label;
        Extract f;
        bool ticksOnly;
        int decimals;
        Target target;
        double limit;
    };
    // cpu_window lines: window seconds, CPU ms, voluntary and involuntary switches; per 60 s.
    auto perMinute = [](std::size_t i) { return [i](const std::vector<double>& l) { return l[i] * 60 / l[0]; }; };
    auto switches = [](const std::vector<double>& l) { return (l[2] + l[3]) * 60 / l[0]; };
    const std::vector<Row> rows{
        {"start-up: exec to first painted frame (ms)", key("startup_ms"), false, 1, Target::Ratio, 1.15},
        {"  of which exec to window mapped (ms)", key("map_ms"), false, 1, Target::None, 0},
        {"resident memory after 10 s (kB)", key("rss_kb"), false, 0, Target::Ratio, 1.15},
        {"resident memory, peak (kB)", key("hwm_end_kb"), false, 0, Target::Ratio, 1.15},
        {"  of which anonymous, after 10 s (kB)", key("rss_anon_kb"), false, 0, Target::None, 0},
        {"CPU time per 60 s of ticking (ms)", column("cpu_window", 3, perMinute(1)), true, 2, Target::Ratio, 1.2},
        {"wake-ups (voluntary context switches) per 60 s", column("cpu_window", 3, perMinute(2)), true, 0,
         Target::Ratio, 1.2},
        {"  all context switches per 60 s", column("cpu_window", 3, switches), true, 0, Target::None, 0},
        {"ticks heard", key("ticks"), true, 0, Target::None, 0},
        {"ticks missed", key("ticks_missed"), true, 0, Target::Zero, 0},
        {"ticks bunched (two in one slot)", key("ticks_bunched"), true, 0, Target::Zero, 0},
        {"drift over the run, fitted (ms)", key("drift_fit_ms"), true, 3, Target::AbsBelow, 1},
        {"drift of the last ticks (ms)", key("drift_end_ms"), true, 3, Target::AbsBelow, 5},
        {"jitter p50 (ms)", key("jitter_p50_ms"), true, 3, Target::None, 0},
        {"jitter p99 (ms)", key("jitter_p99_ms"), true, 3, Target::AbsBelow, 5},
        {"jitter max (ms)", key("jitter_max_ms"), true, 3, Target::None, 0},
        {"tick to painted frame, p50 (ms)", key("paint_latency_p50_ms"), true, 3, Target::None, 0},
        {"displayed seconds skipped", key("seconds_skipped"), true, 0, Target::Zero, 0},
        {"displayed seconds shown twice", key("seconds_twice"), true, 0, Target::Zero, 0},
        {"  ticks within 3 ms after a second began", key("seconds_ambiguous"), true, 0, Target::None, 0},
        {"  estimates the pixels contradict", key("seconds_inconsistent"), true, 0, Target::Zero, 0},
        {"resident memory growth over the run (kB)", rssGrowth, true, 0, Target::AbsBelow, 100},
    };

    std::vector<std::vector<std::string>> cells{
        {"figure", a + " median [min–max]", b + " median [min–max]", a + "/" + b, "target", "holds"}};
    int misses = 0;
    for (const Row& row : rows) {
        const auto va = gather(a, row.f, row.ticksOnly), vb = gather(b, row.f, row.ticksOnly);
        if (va.empty() && vb.empty()) continue;
        std::string ratio = "—", target = "—", holds = "";
        if (!va.empty() && !vb.empty() && median(vb) != 0) ratio = fmt(median(va) / median(vb), 3);
        std::optional<bool> ok;
        switch (row.target) {
            case Target::Ratio:
                target = "ratio ≤ " + fmt(row.limit, 2);
                if (ratio != "—") ok = median(va) / median(vb) <= row.limit;
                break;
            case Target::AbsBelow: {
                target = "|" + a + "| < " + fmt(row.limit, 0) + " every run";
                if (!va.empty()) {
                    double worst = 0;
                    for (double v : va) worst = std::max(worst, std::fabs(v));
                    ok = worst < row.limit;
                }
                break;
            }
            case Target::Zero:
                target = a + " 0 every run";
                if (!va.empty()) ok = std::all_of(va.begin(), va.end(), [](double v) { return v == 0; });
                break;
            case Target::None: break;
        }
        if (ok) holds = *ok ? "yes" : "NO";
        if (ok && !*ok) ++misses;
        cells.push_back({row.label, summary(va, row.decimals), summary(vb, row.decimals), ratio, target, holds});
    }

    std::vector<std::size_t> width(cells[0].size(), 0);
    for (const auto& r : cells)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], columns(r[i]));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        std::string line;
        for (std::size_t i = 0; i < cells[k].size(); ++i) line += pad(cells[k][i], width[i] + 2);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
        if (k == 0) std::printf("%s\n", std::string(columns(line), '-').c_str());
    }
    std::printf("\nruns: %zu of %s, %zu of %s; targets missed: %d\n", runs[a].size(), a.c_str(), runs[b].size(),
                b.c_str(), misses);
    return 0;
}
