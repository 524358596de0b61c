#pragma once
// The nozzles on the concentrator with their prices: what the price and
// block screens list, and where a price change finds each row to write.
#include <QString>

extern const QString SqlBicosDoConcentrador;
