// Checks JSON documents against the schema that docs/report.md documents: the schema is read from
// that page itself, so the page and the test can never part ways.
//
// The checker knows the keywords the schema uses, from JSON Schema 2020-12: type, enum, const,
// properties, required, additionalProperties, unevaluatedProperties (false), items, minItems,
// maxItems, pattern, minimum, allOf, oneOf and $ref into the schema's own "$defs"; the
// annotations $schema, $id, title and description are read over. A keyword it does not know is
// an error of its own, so the schema never claims a rule that nothing checks.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class TJsonSchema {
public:
    explicit TJsonSchema(QJsonObject schema) : Root(std::move(schema)) {}

    // Every rule the value breaks, each with the path to where ("$.devices[2].firmware: ...");
    // empty when it is valid.
    QStringList Errors(const QJsonValue &value) const;

private:
    // Validates value against schema; collects the names of the object properties the schema
    // (and the schemas it applies in place) evaluated, for unevaluatedProperties.
    void Check(const QJsonValue &schema, const QJsonValue &value, const QString &path,
               QStringList &errors, QStringList &evaluated, int depth) const;
    QJsonValue Resolve(const QString &reference, const QString &path, QStringList &errors) const;

    QJsonObject Root;
};

// The ```json blocks of a Markdown text whose object has a "$schema" key; the first such block,
// or an empty object with why in error.
QJsonObject SchemaInMarkdown(const QString &markdown, QString &error);
// The documents' schema from docs/report.md; empty with why in error when it cannot be read.
QJsonObject DocumentSchema(QString &error);
