#pragma once
// The one error type of the program. Layers that pass an error on build the
// new text themselves (often by putting their own text in front of the caught
// one), so the message is the whole contract: no codes, no nesting.
#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

class EErro : public std::exception {
public:
    explicit EErro(QString mensagem) : Mensagem_(std::move(mensagem)), Utf8_(Mensagem_.toUtf8()) {}
    const QString& Mensagem() const noexcept { return Mensagem_; }
    const char* what() const noexcept override { return Utf8_.constData(); }

private:
    QString Mensagem_;
    QByteArray Utf8_;
};

// The text of any error that reached a handler: ours as written, anything
// else (the standard library's, a driver's) as its own description.
inline QString Mensagem(const std::exception& e)
{
    if (auto* erro = dynamic_cast<const EErro*>(&e)) return erro->Mensagem();
    return QString::fromLocal8Bit(e.what());
}

// Runs one command of the operator; an error it raises stops here and is
// shown by `mostra`, so that exceptions never cross Qt's own code.
inline void Protege(const std::function<void()>& trabalho, const std::function<void(const QString&)>& mostra)
{
    try {
        trabalho();
    } catch (const EErro& e) {
        mostra(e.Mensagem());
    }
}
