// The collaboration server's commit path under load: 50 clients on one file,
// each sending its next change set as soon as the previous one is accepted.
// Reports sets per second and the p50 / p99 accept latency, next to the same
// number of bare SQLite commits with the same durability (WAL, synchronous
// FULL, one transaction each) on the same disk in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/account_store.hpp"
#include "server/app/kavo_server.hpp"
#include "server/store/database.hpp"

namespace {

constexpr int kClients = 50;
constexpr int kSetsPerClient = 40;
constexpr int kTotalSets = kClients * kSetsPerClient;

QCoreApplication& benchApp() {
    static int argc = 1;
    static char name[] = "coop_server_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// kavo-server on its own thread and event loop, as it would be in its own process.
class ServerThread : public QThread {
public:
    explicit ServerThread(std::string databasePath) : databasePath_(std::move(databasePath)) {}

    void run() override {
        kavo::server::ServerOptions options;
        options.databasePath = databasePath_;
        options.seedPassword = "bench";
        options.passwordIterations = 1000;
        auto server = std::make_unique<kavo::server::KavoServer>(options);
        port = server->listen();
        int64_t user = server->accounts().authenticate("local", "bench")->id;
        cookie = server->accounts().createSession(user);
        fileId = server->accounts()
                     .createFile(server->accounts().teamsOf(user)[0].projects[0].id, "Bench",
                                 std::nullopt)
                     .id;
        ready = true;
        exec();
        server.reset();
    }

    std::string databasePath_;
    std::atomic<bool> ready = false;
    uint16_t port = 0;
    std::string cookie;
    int64_t fileId = 0;
};

struct BenchClient {
    QWebSocket socket;
    int64_t clientId = 0;
    int64_t number = 32;
    int sent = 0;
    int accepted = 0;
    bool ready = false;
    QElapsedTimer sentAt;
};

std::vector<uint8_t> varUint(uint64_t value) {
    kavo::native::BinaryWriter writer(10);
    writer.writeVarUint(value);
    return writer.toBytes();
}

// The client's next set: the first adds its object, the others change its count.
std::vector<uint8_t> nextSet(BenchClient& client) {
    std::vector<kavo::core::Change> changes;
    if (client.sent == 0) changes.push_back({1, varUint(2)});
    changes.push_back({5, varUint(static_cast<uint64_t>(client.sent))});
    kavo::core::ChangeSet set(client.number++,
                              {kavo::core::ObjectChanges{kavo::core::Id(client.clientId, 1), changes}});
    return kavo::core::encodeChangeSet(set);
}

void sendNext(BenchClient& client) {
    auto bytes = nextSet(client);
    client.sent++;
    client.sentAt.start();
    client.socket.sendBinaryMessage(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

bool spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_CoopServerAccepts(benchmark::State& state) {
    benchApp();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        ServerThread server(dir.filePath("bench.sqlite").toStdString());
        server.start();
        while (!server.ready) QThread::msleep(1);

        std::vector<std::unique_ptr<BenchClient>> clients;
        std::vector<double> latencies;
        latencies.reserve(kTotalSets);
        for (int i = 0; i < kClients; i++) {
            auto client = std::make_unique<BenchClient>();
            BenchClient* raw = client.get();
            QObject::connect(&raw->socket, &QWebSocket::binaryMessageReceived,
                             [raw, &latencies](const QByteArray& data) {
                                 auto message = kavo::core::decodeServerMessage(
                                     {reinterpret_cast<const uint8_t*>(data.constData()),
                                      static_cast<size_t>(data.size())});
                                 if (auto* hello = std::get_if<kavo::core::CoopHello>(&message)) {
                                     raw->clientId = hello->clientId;
                                     auto sync = kavo::core::encodeSync(*hello->serverChangeId, {});
                                     raw->socket.sendBinaryMessage(QByteArray(
                                         reinterpret_cast<const char*>(sync.data()),
                                         static_cast<qsizetype>(sync.size())));
                                 } else if (std::holds_alternative<kavo::core::CoopReady>(message)) {
                                     raw->ready = true;
                                 } else if (std::holds_alternative<kavo::core::CoopAccept>(message)) {
                                     latencies.push_back(
                                         static_cast<double>(raw->sentAt.nsecsElapsed()) / 1e6);
                                     raw->accepted++;
                                     if (raw->sent < kSetsPerClient) sendNext(*raw);
                                 }
                             });
            QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/v8/%2/0/ART")
                                             .arg(server.port)
                                             .arg(server.fileId)));
            request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + server.cookie));
            raw->socket.open(request);
            clients.push_back(std::move(client));
        }
        if (!spin([&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto& c) { return c->ready; });
            },
                  30000)) {
            state.SkipWithError("clients did not connect");
            break;
        }

        state.ResumeTiming();
        QElapsedTimer elapsed;
        elapsed.start();
        for (auto& client : clients) sendNext(*client);
        bool done = spin([&] { return static_cast<int>(latencies.size()) == kTotalSets; }, 120000);
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        state.PauseTiming();

        for (auto& client : clients) client->socket.abort();
        clients.clear();
        server.quit();
        server.wait();
        if (!done) {
            state.SkipWithError("not every change set was accepted");
            break;
        }
        state.counters["sets_per_s"] = kTotalSets / seconds;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTotalSets);
}
BENCHMARK(BM_CoopServerAccepts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor a server that commits each set on its own cannot beat.
void BM_BareSqliteCommits(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        kavo::server::Database db(dir.filePath("bare.sqlite").toStdString());
        db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, body BLOB NOT NULL)");
        auto body = std::vector<uint8_t>(16, 7);
        state.ResumeTiming();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < kTotalSets; i++) {
            kavo::server::Transaction transaction(db);
            db.prepare("INSERT INTO t(body) VALUES(?)").bind(1, std::span<const uint8_t>(body)).run();
            transaction.commit();
        }
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        state.counters["commits_per_s"] = kTotalSets / seconds;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTotalSets);
}
BENCHMARK(BM_BareSqliteCommits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
