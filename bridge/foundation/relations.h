// `bridge::readRelation`: a row's related row, read on the connection the
// caller gives or, without one, on a read connection of the row's own
// database (waiting for it); the empty value without either. How the
// generated row functions of the records read their relations.
#pragma once

#include <memory>
#include <type_traits>

#include "gem/context.h"

namespace bridge {

template <class Row, class Read>
auto readRelation(const std::shared_ptr<Row>& row, const std::shared_ptr<gem::Connection>& connection, Read&& read) {
    using Result = std::decay_t<decltype(read(*row, connection))>;
    if (!row) return Result();
    if (connection) return read(*row, connection);
    auto context = row->context();
    if (!context) return Result();
    Result answer;
    context->executeReadAndWait(
        [&](const std::shared_ptr<gem::ReadConnection>& reader) { answer = read(*row, reader); });
    return answer;
}

}  // namespace bridge
