#pragma once
// Every reading of "now" goes through one of these, so log file names, shift
// checks and the sequence of seconds can be driven by a test.
#include <QDateTime>

class TRelogio {
public:
    virtual ~TRelogio() = default;
    virtual QDateTime Agora() const { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is told otherwise.
class TRelogioFixo : public TRelogio {
public:
    explicit TRelogioFixo(QDateTime momento) : Momento(std::move(momento)) {}
    QDateTime Agora() const override { return Momento; }
    void Avanca(qint64 segundos) { Momento = Momento.addSecs(segundos); }
    QDateTime Momento;
};
