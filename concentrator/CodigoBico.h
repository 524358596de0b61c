#pragma once
// A nozzle's concentrator code and the ways it is spelled. The station
// stores it as decimal text ("010"), the concentrator addresses a nozzle in
// hexadecimal ("0A"), and its status text reports nozzles by position: the
// letter at position p (1 to 32) stands for the four codes p + 3 + 64 k,
// k = 0 to 3, so position 1 answers for 004, 068, 132 and 196.
#include <QString>
#include <QtGlobal>

#include <array>

class TCodigoBico {
public:
    // Positions whose letter stands for four codes.
    static constexpr int PosicoesComCanal = 32;

    explicit TCodigoBico(qint32 numero) : Numero_(numero) {}
    // From the station's decimal text; raises EErro "'<texto>' is not a
    // valid integer value" for anything but an optional sign and digits.
    static TCodigoBico DoTexto(const QString& decimal);
    // From the hexadecimal code the driver reports a fueling with; raises
    // EErro "'$<texto>' is not a valid integer value" when it is not one.
    static TCodigoBico DoHexa(const QString& hexa);

    qint32 Numero() const { return Numero_; }
    // Upper-case hexadecimal, at least two digits; a negative code as its
    // 32-bit pattern, as the station's other programs write it.
    QString Hexa() const;
    // Decimal, at least three digits, as the nozzles table holds it.
    QString Texto() const;

    // The position whose letter names this code first (code - 3), whatever
    // the length of the status text.
    int PosicaoPrincipal() const { return Numero_ - 3; }
    // The position (1 to 32) whose letter covers this code among its four;
    // 0 when no position does.
    int PosicaoNoCanal() const;

    // The nozzle a totalizer read names: the second and third characters of
    // the stored text, as they stand (012 is read as 12, 010 as 10, not 0A).
    static QString ParaLeitura(const QString& texto) { return texto.mid(1, 2); }

    // The four codes (three-digit texts) of a status position, in the order
    // k = 0 to 3; four empty texts for a position without codes.
    static std::array<QString, 4> CodigosDaPosicao(int posicao);

private:
    qint32 Numero_;
};
