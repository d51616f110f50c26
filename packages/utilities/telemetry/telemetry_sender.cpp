#include "utilities/telemetry/telemetry_sender.hpp"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <map>

#include <nlohmann/json.hpp>

#include "utilities/environment/configuration.hpp"
#include "utilities/json/deserialize_helper.hpp"
#include "utilities/logging/log_redaction.hpp"
#include "utilities/telemetry/log_persistence.hpp"

namespace kavo::utilities {

struct TelemetrySender::Impl {
    QPointer<QNetworkAccessManager> client;
    std::unique_ptr<QNetworkAccessManager> ownClient;
    std::unique_ptr<QTimer> timer;
    // Receiver of queued calls and reply callbacks: its thread is the sender's thread, and
    // destroying it cuts every pending callback.
    std::unique_ptr<QObject> context;
    std::map<int, std::vector<LogRecord>> inFlight;
    int nextFlushId = 1;
    bool warnedForeignCookie = false;
};

TelemetrySenderOptions TelemetrySenderOptions::fromEnvironment() {
    TelemetrySenderOptions options;
    options.host = telemetryHost();
    options.environment = kavoEnvironment();
    options.editorVersion = std::string(kEditorVersion);
    return options;
}

std::string telemetryLevelName(Level level) {
    if (level.value >= 1000) return "error";
    if (level.value >= 900) return "warn";
    if (level.value >= 800) return "info";
    return "debug";
}

TelemetrySender& TelemetrySender::instance() {
    static TelemetrySender sender;
    return sender;
}

TelemetrySender::TelemetrySender(TelemetrySenderOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

TelemetrySender::~TelemetrySender() {
    impl_->timer.reset();
    impl_->context.reset();
    impl_->ownClient.reset();
}

void TelemetrySender::initialize(QNetworkAccessManager* client, CookieProvider cookieProvider,
                                 std::optional<std::string> directory) {
    if (initialized_) return;
    initializeWith(client, std::move(cookieProvider), makeLogPersistence(std::move(directory)));
}

void TelemetrySender::initialize(QNetworkAccessManager* client, CookieProvider cookieProvider,
                                 std::unique_ptr<LogPersistence> persistence) {
    if (initialized_) return;
    initializeWith(client, std::move(cookieProvider), std::move(persistence));
}

void TelemetrySender::initializeWith(QNetworkAccessManager* client, CookieProvider cookieProvider,
                                     std::unique_ptr<LogPersistence> persistence) {
    // The context exists before the flag is seen by threads that log.
    impl_->client = client;
    impl_->context = std::make_unique<QObject>();
    initialized_ = true;
    cookieProvider_ = std::move(cookieProvider);
    if (auto* app = QCoreApplication::instance()) {
        // A process-wide sender outlives the application object; let go of Qt first.
        QObject::connect(app, &QObject::destroyed, impl_->context.get(), [this] {
            impl_->timer.reset();
            impl_->ownClient.reset();
        });
    }

    try {
        persistence_ = std::move(persistence);
        if (persistence_) {
            persistence_->initialize();
            const auto maps = persistence_->load();
            if (!maps.empty()) {
                for (const auto& map : maps) {
                    if (auto record = recordFromJson(map)) buffer_.push_back(std::move(*record));
                }
                printTelemetryConsole("Telemetry: Loaded " + std::to_string(maps.size()) +
                                      " persisted logs");
                enforceBufferCap();
            }
        }
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("Telemetry: Failed to initialize persistence: ") +
                              e.what());
    }

    if (options_.startTimer) {
        impl_->timer = std::make_unique<QTimer>();
        impl_->timer->setInterval(static_cast<int>(options_.flushInterval.count()));
        QObject::connect(impl_->timer.get(), &QTimer::timeout, impl_->context.get(),
                         [this] { flush(); });
        impl_->timer->start();
    }
}

void TelemetrySender::addLog(const LogRecord& record) {
    if (!initialized_ || !impl_->context) return;
    if (QThread::currentThread() != impl_->context->thread()) {
        QMetaObject::invokeMethod(
            impl_->context.get(), [this, record] { addLogOnOwnerThread(record); },
            Qt::QueuedConnection);
        return;
    }
    addLogOnOwnerThread(record);
}

void TelemetrySender::addException(const ErrorInfo& error, std::optional<std::string> stackTrace) {
    if (!initialized_) return;
    LogRecord record;
    record.level = Level::SEVERE;
    record.message = error.description;
    record.loggerName = "exception";
    record.error = error;
    record.stackTrace = std::move(stackTrace);
    addLog(record);
}

void TelemetrySender::addLogOnOwnerThread(const LogRecord& record) {
    buffer_.push_back(record);
    enforceBufferCap();
    persist(record);
    if (buffer_.size() >= options_.batchSize) flush();
}

void TelemetrySender::persist(const LogRecord& record) {
    if (!persistence_) return;
    try {
        if (persistence_->lineCount() >= options_.maxPersistedLines) {
            rewritePersisted();  // already holds this record, which is in the buffer
        } else {
            persistence_->appendLog(recordToJson(record));
        }
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("Telemetry: Failed to persist log: ") + e.what());
    }
}

void TelemetrySender::enforceBufferCap() {
    if (buffer_.size() <= options_.maxBufferedRecords) return;
    const std::size_t excess = buffer_.size() - options_.maxBufferedRecords;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(excess));
    dropped_ += excess;
    if (!reportedDropping_) {
        reportedDropping_ = true;
        printTelemetryConsole("Telemetry: Too many unsent logs, dropping the oldest");
    }
}

std::vector<LogRecord> TelemetrySender::unsentRecords() const {
    std::vector<LogRecord> records;
    for (const auto& [id, batch] : impl_->inFlight)
        records.insert(records.end(), batch.begin(), batch.end());
    records.insert(records.end(), buffer_.begin(), buffer_.end());
    return records;
}

void TelemetrySender::rewritePersisted() {
    if (!persistence_) return;
    const auto records = unsentRecords();
    const std::size_t keep = std::min(records.size(), options_.maxPersistedLines);
    std::vector<nlohmann::json> maps;
    maps.reserve(keep);
    for (std::size_t i = records.size() - keep; i < records.size(); ++i) {
        maps.push_back(recordToJson(records[i]));
    }
    persistence_->replaceAll(maps);
}

std::size_t TelemetrySender::requestsInFlight() const {
    return impl_->inFlight.size();
}

void TelemetrySender::flush() {
    if (buffer_.empty() || !impl_->context) return;

    std::optional<SessionCookie> cookie;
    if (cookieProvider_) {
        try {
            cookie = cookieProvider_();
        } catch (const std::exception& e) {
            printTelemetryConsole(std::string("Telemetry: Error getting cookie: ") + e.what());
            return;
        } catch (...) {
            printTelemetryConsole("Telemetry: Error getting cookie: unknown error");
            return;
        }
    }
    if (!cookie || cookie->empty()) return;

    const std::string url = options_.host + "/api/logs";
    if (!cookieMatchesOrigin(cookie->origin, url)) {
        // The session cookie belongs to another origin; it must not travel there.
        if (!impl_->warnedForeignCookie) {
            impl_->warnedForeignCookie = true;
            printTelemetryConsole("Telemetry: Session cookie is not for " +
                                  redactUrl(options_.host) + "; logs are kept");
        }
        return;
    }

    std::vector<LogRecord> batch;
    batch.swap(buffer_);

    QByteArray body;
    try {
        const std::string text =
            buildBatch(batch).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("Telemetry: Error building payload: ") + e.what());
        rewritePersisted();
        return;
    }

    QNetworkAccessManager* client = impl_->client.data();
    if (client == nullptr) {
        if (!impl_->ownClient) impl_->ownClient = std::make_unique<QNetworkAccessManager>();
        client = impl_->ownClient.get();
    }

    const int id = impl_->nextFlushId++;
    impl_->inFlight.emplace(id, std::move(batch));

    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setRawHeader("Cookie", QByteArray::fromStdString(cookie->headerValue()));
    request.setTransferTimeout(static_cast<int>(options_.requestTimeout.count()));
    // The header above is the only cookie this request may carry.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply* reply = client->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, impl_->context.get(), [this, reply, id] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code >= 200 && code <= 299) {
                finishSend(id, true);
                return;
            }
            const QByteArray responseBody = reply->readAll();
            printTelemetryConsole(
                "Telemetry: Failed to send logs. Status: " + std::to_string(code) + ", Body: " +
                truncateForLog(std::string_view(responseBody.constData(),
                                                static_cast<std::size_t>(responseBody.size()))));
        } else {
            printTelemetryConsole("Telemetry: Error sending logs: " +
                                  redactUrl(reply->errorString().toStdString()));
        }
        finishSend(id, false);
    });
}

void TelemetrySender::finishSend(int flushId, bool success) {
    auto found = impl_->inFlight.find(flushId);
    if (found == impl_->inFlight.end()) return;
    std::vector<LogRecord> batch = std::move(found->second);
    impl_->inFlight.erase(found);
    if (success) {
        reportedDropping_ = false;
        // The file keeps exactly what is still unsent: usually nothing, so it is deleted.
        try {
            rewritePersisted();
        } catch (const std::exception& e) {
            printTelemetryConsole(std::string("Telemetry: Failed to clear persisted logs: ") +
                                  e.what());
        }
        return;
    }
    buffer_.insert(buffer_.end(), std::make_move_iterator(batch.begin()),
                   std::make_move_iterator(batch.end()));
    enforceBufferCap();
}

nlohmann::json TelemetrySender::recordToJson(const LogRecord& record) {
    nlohmann::json map = {
        {"timestamp", formatIsoDateTimeUtc(record.time)},
        {"message", record.message},
        {"level", telemetryLevelName(record.level)},
        {"loggerName", record.loggerName},
    };
    if (record.error) map["error"] = record.error->description;
    if (record.stackTrace) map["stackTrace"] = *record.stackTrace;
    return map;
}

std::optional<LogRecord> TelemetrySender::recordFromJson(const nlohmann::json& map) {
    try {
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const auto found = map.find(key);
            if (found == map.end() || found->is_null()) return std::nullopt;
            if (!found->is_string()) {
                throw JsonTypeError(std::string("\"") + key + "\" is not a text: " + found->dump());
            }
            return found->get<std::string>();
        };
        LogRecord record;
        const auto timestamp = text("timestamp");
        record.time = timestamp ? parseIsoDateTime(*timestamp) : std::chrono::system_clock::now();
        const auto level = text("level");
        if (!level || *level == "info") {
            record.level = Level::INFO;
        } else if (*level == "error") {
            record.level = Level::SEVERE;
        } else if (*level == "warn") {
            record.level = Level::WARNING;
        } else {
            record.level = Level::FINE;
        }
        record.message = text("message").value_or("");
        record.loggerName = text("loggerName").value_or("");
        if (auto error = text("error")) record.error = ErrorInfo{"", *error};
        record.stackTrace = text("stackTrace");
        return record;
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("Telemetry: Failed to parse persisted log: ") + e.what());
        return std::nullopt;
    }
}

nlohmann::json TelemetrySender::buildBatch(const std::vector<LogRecord>& records) const {
    nlohmann::json logs = nlohmann::json::array();
    for (const auto& record : records) logs.push_back(recordToJson(record));
    nlohmann::json batch = {
        {"batchTimestamp", formatIsoDateTimeUtc(std::chrono::system_clock::now())},
        {"kavoEnvironment", options_.environment},
        {"platform", "linux"},
        {"logs", std::move(logs)},
        {"editorVersion", options_.editorVersion},
    };
    const std::string osVersion = QSysInfo::prettyProductName().toStdString();
    if (!osVersion.empty()) batch["osVersion"] = osVersion;
    const std::string locale = QLocale::system().name().toStdString();
    if (!locale.empty()) batch["locale"] = locale;
    return batch;
}

}  // namespace kavo::utilities
