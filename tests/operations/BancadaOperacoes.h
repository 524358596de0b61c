#pragma once
// The operations as a caller without a screen meets them: a demo station
// database, the real concentrator library talking to the emulator, a fixed
// clock, and a record of when polling was held off. No widget anywhere.
#include "BancoTeste.h"
#include "Emulador.h"
#include "Erro.h"
#include "Operacoes.h"
#include "Relogio.h"
#include "Torvadanix.h"

#include <QCoreApplication>
#include <QSet>

#include <functional>
#include <memory>

// The real driver, which can be told that some nozzles do not answer (as a
// cut cable to one pump would) and that runs a hook inside every command.
class TDriverOperacoes : public TTorvadanix {
public:
    using TTorvadanix::TTorvadanix;
    QSet<QString> Mudos;  // the nozzle as the command names it
    std::function<void()> AoChamar;
    QStringList Comandos;

    void AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco) override
    {
        Anota(QStringLiteral("preco ") + Bico, Bico);
        TTorvadanix::AlteraPrecoBico(Bico, Opcao, Preco);
    }
    void FBloqueiaBico(const QString& Bico) override
    {
        Anota(QStringLiteral("bloqueia ") + Bico, Bico);
        TTorvadanix::FBloqueiaBico(Bico);
    }
    void FLiberaBico(const QString& Bico) override
    {
        Anota(QStringLiteral("libera ") + Bico, Bico);
        TTorvadanix::FLiberaBico(Bico);
    }
    void LerEncerrante(qint32 Modo, const QString& Bico) override
    {
        Anota(QStringLiteral("encerrante ") + Bico, Bico);
        TTorvadanix::LerEncerrante(Modo, Bico);
    }

private:
    void Anota(const QString& comando, const QString& bico)
    {
        Comandos << comando;
        if (AoChamar)
            AoChamar();
        if (Mudos.contains(bico))
            throw EErro(QStringLiteral("o bico %1 não respondeu").arg(bico));
    }
};

class TesteOperacoes : public TesteComBancoDemo {
protected:
    // Scenario lines the emulator runs after the demo station's.
    virtual QString CenarioExtra() const { return QString(); }

    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication")) << "operations run without widgets";
        Emulador = std::make_unique<TEmulador>(TEmulador::CenarioDemo() + QStringLiteral("\n") + CenarioExtra());
        ASSERT_TRUE(Emulador->Rodando()) << Emulador->Erro().toStdString();
        Driver = std::make_unique<TDriverOperacoes>(TFormatos::Brasileiros(), QStringLiteral(TORVADANIX_BIBLIOTECA));
        Driver->PCarregaDllConcentrador();
        ASSERT_TRUE(Driver->InicializaSerial(1));
        Contexto.Conexao = &Banco->Conexao();
        Contexto.Concentrador = Driver.get();
        Contexto.Formatos = TFormatos::Brasileiros();
        Contexto.Relogio = &Relogio;
        Contexto.SuspendePolling = [this](bool s) {
            Suspensoes << s;
            Suspenso = s;
        };
    }
    void TearDown() override
    {
        if (Driver)
            Driver->FinalizaSerial();
        Driver.reset();
        Emulador.reset();
        TesteComBancoDemo::TearDown();
    }

    TOperacoes Operacoes() const { return TOperacoes(Contexto); }
    // Whether the operations' connection holds a transaction and polling is off.
    bool DentroDaOperacao() { return Banco->Conexao().TransacoesAtivas() == 1 && Suspenso; }

    std::unique_ptr<TEmulador> Emulador;
    std::unique_ptr<TDriverOperacoes> Driver;
    TContextoOperacoes Contexto;
    // The demo's open shift starts at midnight today.
    TRelogioFixo Relogio{QDateTime(QDate::currentDate(), QTime(10, 0))};
    QList<bool> Suspensoes;
    bool Suspenso = false;
};
