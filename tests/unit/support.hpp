#pragma once
// Small file helpers shared by the tests that run whole complexes.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "structure/atoms.hpp"

namespace varnelix::test {

// Appends an atom to a table built by hand; the chain's character stands
// for its name and its index.
inline int addAtom(AtomTable& t, const char* atom, const char* res, char chain, int resno, Vec3 p, int model = 0) {
    t.append(p, resno, Name3::from(atom), Name3::from(res), static_cast<unsigned char>(chain), model, ' ');
    t.chain.back() = chain;
    return t.count - 1;
}

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The real complexes of the repository, in name order.
inline std::vector<fs::path> complexes() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VARNELIX_COMPLEXES))
        if (e.path().extension() == ".pdb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// `text` as a gzip file of one member.
inline void writeGzip(const fs::path& p, const std::string& text, int level = 6) {
    fs::create_directories(p.parent_path());
    gzFile out = gzopen(p.c_str(), ("wb" + std::to_string(level)).c_str());
    if (!out) throw std::runtime_error("cannot create " + p.string());
    const bool written = text.empty() || gzwrite(out, text.data(), static_cast<unsigned>(text.size())) > 0;
    if (gzclose(out) != Z_OK || !written) throw std::runtime_error("cannot write " + p.string());
}

// What one in-process run printed and wrote.
struct RunOutputs {
    int status = -1;
    std::string input;               // the last argument
    std::string console, errors;     // standard output and standard error
    std::string report, coordinates;  // the output files, empty when absent
};

// The program with `args`, run in-process with its standard output and
// error caught in files of `scratch` (standard output written to
// `standardOutput` instead, when given, and not caught).
inline RunOutputs runWithOutputsCaught(const std::vector<std::string>& args, const fs::path& scratch,
                                       const varnelix::Engine& engine = {}, const char* standardOutput = nullptr) {
    std::vector<std::string> all{"varnelix"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const std::string& a : all) argv.push_back(a.c_str());

    const fs::path out = scratch / ".stdout", err = scratch / ".stderr";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    std::FILE* o = std::fopen(standardOutput ? standardOutput : out.c_str(), "w");
    std::FILE* e = std::fopen(err.c_str(), "w");
    dup2(fileno(o), 1);
    dup2(fileno(e), 2);
    RunOutputs r;
    r.status = varnelix::run(static_cast<int>(argv.size()), argv.data(), engine);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::fclose(o);
    std::fclose(e);
    // A run whose standard output failed leaves stdio's error mark on it,
    // which would fail every later run of the process.
    std::clearerr(stdout);
    if (!standardOutput) r.console = slurp(out);
    r.errors = slurp(err);
    if (!args.empty()) r.input = args.back();
    return r;
}

// The same with the input name last, and the report and coordinate file
// read back: they are looked for beside the input, named by the stem up to
// its first dot.
inline RunOutputs runCaptured(const std::vector<std::string>& args, const fs::path& scratch,
                              const varnelix::Engine& engine = {}) {
    RunOutputs r = runWithOutputsCaught(args, scratch, engine);
    if (!args.empty()) {
        const fs::path input = args.back();
        std::string stem = input.filename().string();
        stem = stem.substr(0, stem.find('.'));
        const fs::path base = input.parent_path() / stem;
        if (fs::exists(base.string() + "_HB.out")) r.report = slurp(base.string() + "_HB.out");
        if (fs::exists(base.string() + "_HB.pdb")) r.coordinates = slurp(base.string() + "_HB.pdb");
    }
    return r;
}

// A text without its lines at the given 1-based numbers.
inline std::string withoutLines(const std::string& text, std::initializer_list<std::size_t> numbers) {
    std::string out;
    std::size_t n = 0;
    for (const std::string& l : linesOf(text)) {
        ++n;
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) out += l + "\n";
    }
    return out;
}

// The rows of a TSV file with a header line, by column name.
inline std::vector<std::map<std::string, std::string>> tsvRows(const std::string& text) {
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            cells.push_back(line.substr(from, tab - from));
        cells.push_back(line.substr(from));
        return cells;
    };
    const std::vector<std::string> lines = linesOf(text);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> header = split(lines[0]);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> cells = split(lines[l]);
        EXPECT_EQ(cells.size(), header.size()) << lines[l];
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) row[header[c]] = cells[c];
    }
    return rows;
}

// A PDB file's atoms as the models of an ensemble, the waters of model k
// moved by k tenths of an angstrom or so: each model bridges its own way.
inline std::string ensembleOf(const std::string& pdb, int models) {
    std::string out;
    for (int k = 0; k < models; ++k) {
        out += "MODEL     " + std::to_string(k + 1) + "\n";
        for (std::string line : linesOf(pdb)) {
            if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
            line.resize(80, ' ');
            if (line.substr(17, 3) == "HOH") {
                char xyz[32];
                std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", std::atof(line.substr(30, 8).c_str()) + 0.15 * k,
                              std::atof(line.substr(38, 8).c_str()) - 0.1 * k,
                              std::atof(line.substr(46, 8).c_str()) + 0.05 * k);
                line.replace(30, 24, xyz);
            }
            out += line + "\n";
        }
        out += "ENDMDL\n";
    }
    return out + "END\n";
}

}  // namespace varnelix::test
