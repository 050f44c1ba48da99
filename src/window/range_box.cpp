#include "range_box.h"

#include <QList>

#include "range_text.h"

std::string RangeDecimalSymbol(const QString& regionalDecimalPoint) {
    if (regionalDecimalPoint.toUcs4().size() != 1) return ".";
    return regionalDecimalPoint.toStdString();
}

float RangeBoxValue(std::string_view text, std::string_view decimalSymbol, float defaultValue) {
    return ReadRangeNumber(text, decimalSymbol).value_or(defaultValue);
}
