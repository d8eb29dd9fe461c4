// The web console at the sizes an operator meets: a session of 100,000 event lines in 200
// pieces and a history of 1,000,000 rows. "seed FOLDER" writes them as an agent data folder;
// "measure PORT COOKIE FOLDER" asks a running orbel-web for the first pages (median of the
// rounds) and measures how long a published piece takes to reach an open event stream. Driven
// by compare_web_console.sh, which starts the program and reads its peak memory.
#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "history_rows.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPieces = 200;
constexpr int kLinesPerPiece = 500;
constexpr int kTasks = 20;
constexpr int kRounds = 7;
constexpr int kLivePieces = 10;

std::string session_folder(const std::string& data) {
    return data + "/Qorvex.fms/TrComand.tty";
}

void write_piece(const std::string& folder, int piece, int lines, const std::string& marker) {
    const std::string list = folder + "/TrComand.lst";
    {
        std::ofstream out(list, std::ios::binary);
        char line[200];
        for (int i = 0; i < lines; ++i) {
            const int n = piece * kLinesPerPiece + i;
            std::snprintf(line, sizeof line,
                          "08/01/2024 10:20:%02d : [TAREFA_%02d] Arquivo recebido NF%06d.xml "
                          "(%d bytes)%s\r\n",
                          n % 60, n % kTasks, n, 1000 + n, marker.c_str());
            out << line;
        }
    }
    // Published as the agent publishes: the list renamed to the next piece.
    fs::rename(list, folder + "/" + std::to_string(piece) + ".tty");
}

int seed(const std::string& data) {
    const std::string folder = session_folder(data);
    fs::create_directories(folder);
    for (int p = 1; p <= kPieces; ++p) {
        write_piece(folder, p, kLinesPerPiece, "");
    }
    std::ofstream(folder + "/Status.ini") << "[Status]\r\nSinalizacao=2\r\nStatusBar=Executando..."
                                             "\r\nAtivo=Sim\r\n";
    const std::string db = qorvex::history::history_path(data);
    qorvex::history::HistoryWriter writer;
    if (!writer.open(db)) {
        std::cerr << writer.error() << "\n";
        return 1;
    }
    writer.close();
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    const bool committed = qorvex::bench::add_history_rows(raw, 0);
    sqlite3_close(raw);
    return committed ? 0 : 1;
}

std::string request(const std::string& path, const std::string& cookie) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
           "\r\nConnection: close\r\n\r\n";
}

// One whole answer over a new connection; its size in bytes.
std::size_t fetch(unsigned short port, const std::string& path, const std::string& cookie) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(request(path, cookie)));
    std::size_t total = 0;
    char buffer[65536];
    asio::error_code ec;
    while (!ec) {
        total += socket.read_some(asio::buffer(buffer), ec);
    }
    return total;
}

double median_ms(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int measure(unsigned short port, const std::string& cookie, const std::string& data) {
    const char* const pages[] = {
        "/api/agents",
        "/api/events?kind=TrComand",
        "/api/events?kind=TrComand&task=TAREFA_07",
        "/api/history",
        "/api/history?errors=1&kind=TrEntrad",
        "/api/history?file=pedido-12345*",
    };
    std::printf("%-46s %10s %10s\n", "first page", "median ms", "bytes");
    for (const char* page : pages) {
        std::vector<double> times;
        std::size_t bytes = 0;
        for (int r = 0; r < kRounds; ++r) {
            const auto start = Clock::now();
            bytes = fetch(port, page, cookie);
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::printf("%-46s %10.1f %10zu\n", page, median_ms(times), bytes);
    }

    // A stream open, then pieces published one by one: from the rename to the line's arrival.
    asio::io_context io;
    asio::ip::tcp::socket stream(io);
    stream.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(stream, asio::buffer(request("/api/stream?kind=TrComand", cookie)));
    std::string got;
    char buffer[65536];
    const auto read_until = [&](const std::string& text) {
        while (got.find(text) == std::string::npos) {
            asio::error_code ec;
            const std::size_t n = stream.read_some(asio::buffer(buffer), ec);
            if (ec) {
                return false;
            }
            got.append(buffer, n);
        }
        return true;
    };
    if (!read_until("event: status")) {
        std::cerr << "the stream did not start\n";
        return 1;
    }
    std::vector<double> behind;
    for (int i = 0; i < kLivePieces; ++i) {
        const std::string marker = " vivo-" + std::to_string(i);
        const auto start = Clock::now();
        write_piece(session_folder(data), kPieces + 1 + i, 1, marker);
        if (!read_until(marker + "\"")) {
            std::cerr << "the stream ended\n";
            return 1;
        }
        behind.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        got.clear();
    }
    std::printf("%-46s %10.1f (worst %.1f)\n", "live line behind its piece, ms", median_ms(behind),
                *std::max_element(behind.begin(), behind.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "seed") {
        return seed(args[1]);
    }
    if (args.size() == 4 && args[0] == "measure") {
        return measure(static_cast<unsigned short>(std::stoi(args[1])), args[2], args[3]);
    }
    std::cerr << "usage: web_console_bench seed FOLDER | measure PORT COOKIE FOLDER\n";
    return 2;
}
