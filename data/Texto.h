#pragma once
// Text and number routines shared by the acquisition path, the logs and the
// operator forms. All of them are pure: whatever depends on the regional
// settings comes in through the formats object captured at start-up.
#include "Formatos.h"

#include <QString>

// n blanks; empty for n <= 0.
QString Espacos(int n);

// The rightmost n characters of s, blank-padded in front to n characters.
// n <= 0 gives s unchanged.
QString AlinhaDireita(const QString& s, int n);

// s without surrounding blanks and control characters, cut to its last w
// characters when longer, then padded in front with "0" to w characters.
QString ZerosEsquerda(const QString& s, int w);

// s with the filler added whole (largura - length of s) times, in front when
// aEsquerda, behind otherwise; s unchanged when it is already wide enough.
QString PreencheTexto(const QString& s, const QString& preenchimento, int largura, bool aEsquerda);

// The value written with a number mask such as "0.000", "##0.000",
// "#,##0.000" or "000": "0" an integer or decimal position always shown, "#"
// one shown only when significant, the first "." the decimal separator,
// any "," in the integer part groups the integer digits by three. Rounded to
// the shown decimals, a tie away from zero, on the value's 15 significant
// decimal digits. Text before the first or after the last position is copied
// as it stands. A mask without any digit position gives the general format.
QString FormataMascara(const QString& mascara, double valor, const TFormatos& f);

// FormataMascara padded in front with blanks to the mask's length; a longer
// text is not cut.
QString FormataValor(const QString& mascara, double valor, const TFormatos& f);

// The value rounded to n decimals, a tie away from zero, exactly as it
// would read when written with n decimals. Non-finite values come back as
// they are.
double Arredonda(int n, double valor, const TFormatos& f);

// Case-sensitive search; an empty text never contains anything, an empty
// searched text is found in any non-empty text.
bool ContemTexto(const QString& procurado, const QString& onde);

// Replaces the rightmost occurrence of velho, again and again, until velho
// no longer occurs: "aaa" with "aa" -> "a" gives "a". An empty velho leaves s
// as it is; a novo that contains velho is replaced in one ordinary pass,
// since repeating would never end. Raises EErro when the replacements keep
// feeding themselves far beyond the size of the text.
QString SubstituiTexto(const QString& s, const QString& velho, const QString& novo);
