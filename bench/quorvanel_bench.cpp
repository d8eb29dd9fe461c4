// Times the client control against a running quorvaneld: one large file up and down, many
// small files up and down, and full listings of many waiting files. bench/compare_quorvanel.sh
// starts the server (and nginx for the curl side) and reads the "name value" lines printed here.
//
//   quorvanel_bench seed --data DIR --context C --user U --count N
//       Adds N waiting files addressed to U straight into a stopped server's store, through
//       the same metadata-store calls an upload ends with (all rows share one small content).
//       Uploading 100,000 files one by one would time the upload path, not the listing.
//
//   quorvanel_bench run --config INI --context C --sender U:P --recipient U:P --work DIR
//                       [--large FILE] [--small-dir DIR] [--list U:P:EXPECTED]... [--rounds N]
//
//   quorvanel_bench send --config INI --context C --sender U:P --recipient U:P
//                        [--small-dir DIR --share K/N] [--large FILE]
//       One of N senders started at once: sends the small files whose place in the sorted
//       folder is K modulo N (and the large file), on one session, without receiving them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "quorvanel/quorvanel_api.h"
#include "server/folder_content_store.h"
#include "server/sqlite_metadata_store.h"

namespace {

namespace fs = std::filesystem;
using qorvex::quorvanel::TCustomQuorvanelApi;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each figure is flushed as it is taken, so a script reading through a pipe gets it at once and
// not when the buffer fills.
void report(const std::string& name, double value) {
    std::printf("%s %.6f\n", name.c_str(), value);
    std::fflush(stdout);
}

// std::exit does not unwind the stack: open sessions are not destroyed and download folders stay
// behind, which is why fresh_folder clears its target first. Being noreturn, it also lets callers
// go on without a return value.
[[noreturn]] void fail(const std::string& what) {
    std::cerr << "quorvanel_bench: " << what << "\n";
    std::exit(1);
}

struct Account {
    std::string user;
    std::string password;
    // Zero means that no count was given, and bench_listing then skips its check.
    std::int64_t expected = 0;
};

// "USER:PASSWORD" or "USER:PASSWORD:COUNT".
Account parse_account(const std::string& text) {
    Account a;
    auto first = text.find(':');
    if (first == std::string::npos) {
        fail("expected USER:PASSWORD, got " + text);
    }
    a.user = text.substr(0, first);
    // For "ana:x1:500" the colons are at 3 and 6, so the password is the 2 characters from
    // position 4, "x1", and the count is 500. A password cannot hold a colon here, since what
    // follows the second one is read as a number.
    auto second = text.find(':', first + 1);
    a.password = text.substr(first + 1,
                             second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) {
        a.expected = std::stoll(text.substr(second + 1));
    }
    return a;
}

struct Options {
    std::string data, context, user, config, work, large, small_dir;
    std::int64_t count = 0;
    int rounds = 3;
    int share_index = 0;
    int share_count = 1;
    Account sender, recipient;
    std::vector<Account> listings;
};

Options parse_options(int argc, char** argv) {
    Options o;
    const std::map<std::string, std::string*> text = {
        {"--data", &o.data},          {"--context", &o.context}, {"--user", &o.user},
        {"--config", &o.config},      {"--work", &o.work},       {"--large", &o.large},
        {"--small-dir", &o.small_dir}};
    for (int i = 2; i < argc; ++i) {
        std::string key = argv[i];
        if (i + 1 >= argc) {
            fail("missing value for " + key);
        }
        std::string value = argv[++i];
        if (auto it = text.find(key); it != text.end()) {
            *it->second = value;
        } else if (key == "--count") {
            o.count = std::stoll(value);
        } else if (key == "--rounds") {
            o.rounds = std::max(1, std::stoi(value));
        } else if (key == "--share") {
            const auto slash = value.find('/');
            if (slash == std::string::npos) {
                fail("expected --share K/N, got " + value);
            }
            o.share_index = std::stoi(value.substr(0, slash));
            o.share_count = std::max(1, std::stoi(value.substr(slash + 1)));
        } else if (key == "--sender") {
            o.sender = parse_account(value);
        } else if (key == "--recipient") {
            o.recipient = parse_account(value);
        } else if (key == "--list") {
            o.listings.push_back(parse_account(value));
        } else {
            fail("unknown option " + key);
        }
    }
    return o;
}

// Commits one small content, then inserts o.count rows that all point to it through f.content_id.
// Within the loop only f.name changes, so every other field must be filled before it.
int seed(const Options& o) {
    using namespace qorvex::server;
    SqliteMetadataStore meta((fs::path(o.data) / "quorvanel.db").string());
    FolderContentStore content(fs::path(o.data) / "content");
    if (!meta.ok() || !content.ok()) {
        fail("cannot open the store in " + o.data);
    }
    auto context = meta.find_context(o.context);
    auto user = meta.find_user(o.context, o.user);
    if (!context || !user) {
        fail("unknown context or user");
    }
    auto destination = meta.find_principal(*context, o.user);
    const std::string body = "waiting file\n";
    auto writer = content.begin_write();
    writer->write(body.data(), body.size());
    NewFile f;
    f.context_id = *context;
    f.origin = user->login;
    f.origin_user_id = user->id;
    f.destination = *destination;
    f.size = f.stored_size = static_cast<std::int64_t>(body.size());
    f.sha256 = writer->sha256_hex();
    f.entry = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    f.content_id = writer->commit();
    // Started after the content is committed, so the figure covers the row inserts alone.
    auto start = Clock::now();
    for (std::int64_t i = 0; i < o.count; ++i) {
        char name[32];
        // Padded to seven digits, so row 42 becomes w0000042.txt and names sort in number order up
        // to ten million rows. The longest 64-bit number still fits in the 32 bytes.
        std::snprintf(name, sizeof name, "w%07lld.txt", static_cast<long long>(i));
        f.name = name;
        std::int64_t isn = 0, control = 0;
        if (int code = meta.insert_file(f, isn, control); code != 0) {
            fail("insert failed with code " + std::to_string(code));
        }
    }
    report("seed_seconds_" + o.user, seconds_since(start));
    return 0;
}

// Any code but 0 ends the whole run, so a benchmark never reports a time for a failed call.
// list_all cannot use it, because there code 20 is a normal result.
void expect_ok(const TCustomQuorvanelApi& api, int code, const std::string& what) {
    if (code != 0) {
        fail(what + " gave " + std::to_string(code) + " " + api.UltimaMsgErroTransacao + " " +
             api.UltimaMsgErroTcp);
    }
}

void logon(TCustomQuorvanelApi& api, const Options& o, const Account& a) {
    api.ArqConfigPadrao = o.config;
    api.NomeModulo = "quorvanel_bench";
    expect_ok(api, api.f_AbreSessao(o.context, a.user, a.password), "logon of " + a.user);
}

// The number of the new file comes from a field of the session object, so it is read right after
// the call, before another upload on the same session can replace it.
std::int64_t upload(TCustomQuorvanelApi& api, const std::string& file, const std::string& to) {
    expect_ok(api, api.f_AdicionaArquivo(file, "", "", to, 0, "", "", false, false, 0, 0),
              "upload of " + file);
    return api.IsnArquivo;
}

void download(TCustomQuorvanelApi& api, std::int64_t isn, const std::string& folder) {
    expect_ok(api, api.f_ObtemArquivo(isn, folder), "download of " + std::to_string(isn));
}

// A fresh, empty folder under the work folder.
std::string fresh_folder(const Options& o, const std::string& name) {
    fs::path p = fs::path(o.work) / name;
    // Clears what an earlier, aborted run left. remove_all accepts a path that does not exist, so
    // the first run needs no special case.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// up must be logged on as the sender and down as the recipient: the file is addressed to
// o.recipient, and the number that upload returns is what the other session fetches.
void bench_large(const Options& o, TCustomQuorvanelApi& up, TCustomQuorvanelApi& down) {
    const auto size = static_cast<double>(fs::file_size(o.large));
    auto start = Clock::now();
    std::int64_t isn = upload(up, o.large, o.recipient.user);
    report("large_up_seconds", seconds_since(start));
    std::string into = fresh_folder(o, "large-down");
    down.NaoMarcarComoRecebido = true;
    // Restarted after the folder is prepared, so the download time holds no file system clean-up.
    start = Clock::now();
    download(down, isn, into);
    report("large_down_seconds", seconds_since(start));
    // The size is checked after the time is reported, so the check costs the figure nothing.
    // Comparing as double is exact for sizes up to 2^53 bytes.
    if (static_cast<double>(fs::file_size(down.CaminhoSaida)) != size) {
        fail("large download has the wrong size");
    }
    fs::remove_all(into);
    // Frees the server's copy once the figures are taken.
    down.f_RemoveArquivo(isn);
    report("large_bytes", size);
}

std::vector<std::string> small_files(const Options& o) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(o.small_dir)) {
        files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void bench_small(const Options& o, TCustomQuorvanelApi& up, TCustomQuorvanelApi& down) {
    const std::vector<std::string> files = small_files(o);
    std::vector<std::int64_t> isns;
    auto start = Clock::now();
    for (const auto& f : files) {
        isns.push_back(upload(up, f, o.recipient.user));
    }
    report("small_up_seconds", seconds_since(start));

    // First as a plain fetch, then as the agent receives (each file also marked as received).
    for (bool mark : {false, true}) {
        std::string into = fresh_folder(o, mark ? "small-down-marked" : "small-down");
        down.NaoMarcarComoRecebido = !mark;
        start = Clock::now();
        for (auto isn : isns) {
            download(down, isn, into);
        }
        report(mark ? "small_down_marked_seconds" : "small_down_seconds", seconds_since(start));
        fs::remove_all(into);
    }
    report("small_files", static_cast<double>(files.size()));
    // Removed files may be sent again, so the next round starts from the same state.
    for (auto isn : isns) {
        down.f_RemoveArquivo(isn);
    }
}

// One full listing, file by file as the agent walks it.
std::int64_t list_all(TCustomQuorvanelApi& api) {
    // Reset once per listing and left alone between the calls in the loop, so one session can be
    // listed again for each round.
    api.IdConsulta = 0;
    std::int64_t seen = 0;
    for (;;) {
        int code = api.f_ConsultaArquivos("", "", "*.*", 0, 0, 6, 0, 0, false, 0, false, 0, "", 0,
                                          0, 6, false, 0, false, 0, 0);
        // Code 20 is the normal end of the list, so it must be tested before the general check,
        // which would turn every complete listing into a failure.
        if (code == 20) {
            return seen;
        }
        if (code != 0) {
            fail("listing gave " + std::to_string(code) + " " + api.UltimaMsgErroTransacao);
        }
        ++seen;
    }
}

void bench_listing(const Options& o, const Account& a) {
    TCustomQuorvanelApi api;
    logon(api, o, a);
    std::vector<double> times;
    for (int r = 0; r < o.rounds; ++r) {
        auto start = Clock::now();
        std::int64_t seen = list_all(api);
        times.push_back(seconds_since(start));
        if (a.expected > 0 && seen != a.expected) {
            fail("listing of " + a.user + " saw " + std::to_string(seen) + " files, expected " +
                 std::to_string(a.expected));
        }
    }
    // Sorted to report the median, which one slow round cannot shift much. With 3 rounds index 1
    // is the middle one; with 4, index 2 is the upper of the two middle ones.
    std::sort(times.begin(), times.end());
    report("list_" + a.user + "_files", static_cast<double>(a.expected));
    report("list_" + a.user + "_seconds", times[times.size() / 2]);
}

int run(const Options& o) {
    if (!o.large.empty() || !o.small_dir.empty()) {
        TCustomQuorvanelApi up, down;
        // Apart from the transfers, so a script can add the logon where the other side's
        // figures include the connection's set-up.
        auto start = Clock::now();
        logon(up, o, o.sender);
        report("logon_sender_seconds", seconds_since(start));
        start = Clock::now();
        logon(down, o, o.recipient);
        report("logon_recipient_seconds", seconds_since(start));
        if (!o.large.empty()) {
            bench_large(o, up, down);
        }
        if (!o.small_dir.empty()) {
            bench_small(o, up, down);
        }
    }
    for (const auto& a : o.listings) {
        bench_listing(o, a);
    }
    return 0;
}

// The script times the senders together; each one's own figures show how evenly they went.
int send(const Options& o) {
    TCustomQuorvanelApi up;
    logon(up, o, o.sender);
    auto start = Clock::now();
    if (!o.small_dir.empty()) {
        const std::vector<std::string> files = small_files(o);
        std::int64_t sent = 0;
        for (std::size_t i = static_cast<std::size_t>(o.share_index); i < files.size();
             i += static_cast<std::size_t>(o.share_count)) {
            upload(up, files[i], o.recipient.user);
            ++sent;
        }
        report("share_files", static_cast<double>(sent));
        report("share_seconds", seconds_since(start));
    }
    if (!o.large.empty()) {
        start = Clock::now();
        upload(up, o.large, o.recipient.user);
        report("large_up_seconds", seconds_since(start));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fail("usage: quorvanel_bench seed|run|send OPTIONS (see the comment at the top of the "
             "source)");
    }
    Options o = parse_options(argc, argv);
    std::string mode = argv[1];
    if (mode == "seed") {
        return seed(o);
    }
    if (mode == "run") {
        return run(o);
    }
    if (mode == "send") {
        return send(o);
    }
    fail("unknown mode " + mode);
}
