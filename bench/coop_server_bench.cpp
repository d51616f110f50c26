// The collaboration server's commit path under load: 50 clients on one file,
// each sending its next change set as soon as the previous one is accepted.
// Reports sets per second and the p50 / p99 accept latency, next to the same
// number of bare SQLite commits with the same durability (WAL, synchronous
// FULL, one transaction each) on the same disk in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <functional>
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
    kavo::core::ChangeSet set(
        client.number++, {kavo::core::ObjectChanges{kavo::core::Id(client.clientId, 1), changes}});
    return kavo::core::encodeChangeSet(set);
}

void sendNext(BenchClient& client) {
    auto bytes = nextSet(client);
    client.sent++;
    client.sentAt.start();
    client.socket.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())));
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

// Runs this thread's event loop until `done` or the time-out, sleeping while
// nothing happens (a busy loop would take the cores the server needs).
bool spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    QEventLoop loop;
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A share of the clients on a thread of their own, so that reading every
// other client's forwarded sets does not make the harness the bottleneck.
class ClientThread : public QThread {
public:
    ClientThread(const ServerThread& server, int count, const std::atomic<bool>& go)
        : server_(server), count_(count), go_(go) {}

    void run() override {
        std::vector<std::unique_ptr<BenchClient>> clients;
        for (int i = 0; i < count_; i++) clients.push_back(open());
        auto allReady = [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const auto& c) { return c->ready; });
        };
        if (!spin(allReady, 30000)) {
            failed = true;
            connected = true;
            return;
        }
        connected = true;
        while (!go_) QThread::yieldCurrentThread();
        for (auto& client : clients) sendNext(*client);
        auto allDone = [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const auto& c) { return c->accepted == kSetsPerClient; });
        };
        failed = !spin(allDone, 120000);
        for (auto& client : clients) client->socket.abort();
        finished = true;
    }

    std::vector<double> latencies;
    std::atomic<bool> connected = false;
    std::atomic<bool> finished = false;
    std::atomic<bool> failed = false;

private:
    std::unique_ptr<BenchClient> open() {
        auto client = std::make_unique<BenchClient>();
        BenchClient* raw = client.get();
        QObject::connect(&raw->socket, &QWebSocket::binaryMessageReceived,
                         [this, raw](const QByteArray& data) { onMessage(*raw, data); });
        QNetworkRequest request(
            QUrl(QString("ws://127.0.0.1:%1/v8/%2/0/ART").arg(server_.port).arg(server_.fileId)));
        request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + server_.cookie));
        raw->socket.open(request);
        return client;
    }

    void onMessage(BenchClient& client, const QByteArray& data) {
        // Other clients' sets are only skipped: the figure is the server's,
        // not the clients' decoding.
        if (!data.isEmpty() && static_cast<uint8_t>(data[0]) >= 12) return;
        auto message = kavo::core::decodeServerMessage(
            {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())});
        if (auto* hello = std::get_if<kavo::core::CoopHello>(&message)) {
            client.clientId = hello->clientId;
            auto sync = kavo::core::encodeSync(hello->serverChangeId.value_or(0), {});
            client.socket.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(sync.data()),
                                                       static_cast<qsizetype>(sync.size())));
        } else if (std::holds_alternative<kavo::core::CoopReady>(message)) {
            client.ready = true;
        } else if (std::holds_alternative<kavo::core::CoopAccept>(message)) {
            latencies.push_back(static_cast<double>(client.sentAt.nsecsElapsed()) / 1e6);
            client.accepted++;
            if (client.sent < kSetsPerClient) sendNext(client);
        }
    }

    const ServerThread& server_;
    int count_;
    const std::atomic<bool>& go_;
};

constexpr int kClientThreads = 5;

void BM_CoopServerAccepts(benchmark::State& state) {
    benchApp();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        ServerThread server(dir.filePath("bench.sqlite").toStdString());
        server.start();
        while (!server.ready) QThread::msleep(1);

        std::atomic<bool> go = false;
        std::vector<std::unique_ptr<ClientThread>> threads;
        for (int i = 0; i < kClientThreads; i++) {
            threads.push_back(
                std::make_unique<ClientThread>(server, kClients / kClientThreads, go));
            threads.back()->start();
        }
        for (auto& thread : threads) {
            while (!thread->connected) QThread::msleep(1);
        }

        state.ResumeTiming();
        QElapsedTimer elapsed;
        elapsed.start();
        go = true;
        for (auto& thread : threads) thread->wait();
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        state.PauseTiming();

        server.quit();
        server.wait();
        std::vector<double> latencies;
        bool failed = false;
        for (auto& thread : threads) {
            failed = failed || thread->failed;
            latencies.insert(latencies.end(), thread->latencies.begin(), thread->latencies.end());
        }
        if (failed || static_cast<int>(latencies.size()) != kTotalSets) {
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
            db.prepare("INSERT INTO t(body) VALUES(?)")
                .bind(1, std::span<const uint8_t>(body))
                .run();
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
