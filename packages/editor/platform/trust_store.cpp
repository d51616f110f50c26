#include "editor/platform/trust_store.hpp"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace kavo::editor {

int addTrustedCertificates(const QByteArray& pem) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty()) return 0;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return static_cast<int>(certificates.size());
}

}  // namespace kavo::editor
