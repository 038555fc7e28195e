/*
 * Checks a JSON value against a subset of JSON Schema and finds the report schema inside a
 * Markdown page. Errors starts Check at the schema root with the path "$"; Check applies each
 * keyword it knows to the value, goes down through $ref, items, properties, additionalProperties,
 * allOf and oneOf with the depth raised by one, and appends every message to one list, each
 * prefixed with the path of the value at fault. The evaluated list carries the object fields a
 * schema level and its $ref, allOf and matching oneOf parts have checked, so that
 * unevaluatedProperties false can reject the rest. Keywords outside the known set are reported as
 * errors rather than ignored, so a schema cannot lean on a rule this checker skips.
 */
#include "JsonSchema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The keywords a schema may use; $schema, $id, $defs, title and description are allowed but place
// no rule on the value ($defs is read only by Resolve).
const QSet<QString> Known = {
    QStringLiteral("$schema"),
    QStringLiteral("$id"),
    QStringLiteral("$defs"),
    QStringLiteral("title"),
    QStringLiteral("description"),
    QStringLiteral("type"),
    QStringLiteral("enum"),
    QStringLiteral("const"),
    QStringLiteral("properties"),
    QStringLiteral("required"),
    QStringLiteral("additionalProperties"),
    QStringLiteral("unevaluatedProperties"),
    QStringLiteral("items"),
    QStringLiteral("minItems"),
    QStringLiteral("maxItems"),
    QStringLiteral("pattern"),
    QStringLiteral("minimum"),
    QStringLiteral("allOf"),
    QStringLiteral("oneOf"),
    QStringLiteral("$ref"),
};

// An unknown type name matches nothing. "integer" takes any finite whole double, so 3.0 passes and
// 3.5 does not; "number" takes integers too, as QJsonValue holds both as double.
bool HasType(const QJsonValue &value, const QString &type) {
    if (type == QLatin1String("null"))
        return value.isNull();
    if (type == QLatin1String("boolean"))
        return value.isBool();
    if (type == QLatin1String("string"))
        return value.isString();
    if (type == QLatin1String("object"))
        return value.isObject();
    if (type == QLatin1String("array"))
        return value.isArray();
    if (type == QLatin1String("number"))
        return value.isDouble();
    if (type == QLatin1String("integer")) {
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        return std::isfinite(number) && std::floor(number) == number;
    }
    return false;
}

QString Shown(const QJsonValue &value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar is shown as JSON by wrapping it in a one-item array and cutting off the brackets:
    // the string a is shown as "a" with its quotes, true as true.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

} // namespace

QStringList TJsonSchema::Errors(const QJsonValue &value) const {
    QStringList errors;
    QStringList evaluated;
    // The root level's evaluated list is thrown away; it matters only inside Check, for
    // unevaluatedProperties.
    Check(Root, value, QStringLiteral("$"), errors, evaluated, 0);
    return errors;
}

QJsonValue TJsonSchema::Resolve(const QString &reference, const QString &path,
                                QStringList &errors) const {
    static const QString Prefix = QStringLiteral("#/$defs/");
    const QJsonObject defs = Root.value(QStringLiteral("$defs")).toObject();
    // Only local references "#/$defs/name" resolve, so "#/$defs/device" looks up "device" in the
    // root's $defs; anything else is an error and gives an undefined value, which the caller
    // skips.
    if (!reference.startsWith(Prefix) || !defs.contains(reference.mid(Prefix.size()))) {
        errors.append(
            QStringLiteral("%1: the schema's $ref %2 names no definition").arg(path, reference));
        return {};
    }
    return defs.value(reference.mid(Prefix.size()));
}

void TJsonSchema::Check(const QJsonValue &schemaValue, const QJsonValue &value, const QString &path,
                        QStringList &errors, QStringList &evaluated, int depth) const {
    // Stops a $ref that leads back to itself; a value nested more than 64 levels deep also trips
    // it.
    if (depth > 64) {
        errors.append(QStringLiteral("%1: the schema refers to itself without end").arg(path));
        return;
    }
    // A boolean schema: true accepts any value, false rejects every value.
    if (schemaValue.isBool()) {
        if (!schemaValue.toBool())
            errors.append(QStringLiteral("%1: no value is allowed here").arg(path));
        return;
    }
    if (!schemaValue.isObject()) {
        errors.append(QStringLiteral("%1: the schema here is not an object").arg(path));
        return;
    }
    const QJsonObject schema = schemaValue.toObject();
    for (auto it = schema.begin(); it != schema.end(); ++it)
        if (!Known.contains(it.key()))
            errors.append(
                QStringLiteral("%1: the schema uses %2, which is not checked").arg(path, it.key()));

    // $ref is checked next to the sibling keywords, not instead of them, and shares evaluated, so
    // fields its target checks count as checked here.
    if (schema.contains(QStringLiteral("$ref"))) {
        const QJsonValue target =
            Resolve(schema.value(QStringLiteral("$ref")).toString(), path, errors);
        if (!target.isUndefined())
            Check(target, value, path, errors, evaluated, depth + 1);
    }
    if (schema.contains(QStringLiteral("type"))) {
        const QJsonValue type = schema.value(QStringLiteral("type"));
        QStringList types;
        // type may be one name or an array of names; the value must have at least one of them.
        if (type.isArray())
            for (const QJsonValue &t : type.toArray())
                types.append(t.toString());
        else
            types.append(type.toString());
        if (std::none_of(types.begin(), types.end(),
                         [&](const QString &t) { return HasType(value, t); }))
            errors.append(QStringLiteral("%1: %2 is not of type %3")
                              .arg(path, Shown(value), types.join(QStringLiteral(" or "))));
    }
    if (schema.contains(QStringLiteral("enum"))) {
        const QJsonArray allowed = schema.value(QStringLiteral("enum")).toArray();
        if (!allowed.contains(value))
            errors.append(
                QStringLiteral("%1: %2 is not one of %3").arg(path, Shown(value), Shown(allowed)));
    }
    if (schema.contains(QStringLiteral("const")) && schema.value(QStringLiteral("const")) != value)
        errors.append(QStringLiteral("%1: %2 is not %3")
                          .arg(path, Shown(value), Shown(schema.value(QStringLiteral("const")))));
    // The pattern is searched for, not matched whole: "\\d" matches "a1b". Values that are not
    // strings skip it.
    if (schema.contains(QStringLiteral("pattern")) && value.isString()) {
        const QRegularExpression pattern(schema.value(QStringLiteral("pattern")).toString());
        if (!pattern.match(value.toString()).hasMatch())
            errors.append(QStringLiteral("%1: %2 does not match %3")
                              .arg(path, Shown(value), pattern.pattern()));
    }
    // The minimum is inclusive: a value equal to it passes.
    if (schema.contains(QStringLiteral("minimum")) && value.isDouble() &&
        value.toDouble() < schema.value(QStringLiteral("minimum")).toDouble())
        errors.append(QStringLiteral("%1: %2 is below %3")
                          .arg(path, Shown(value), Shown(schema.value(QStringLiteral("minimum")))));

    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (schema.contains(QStringLiteral("minItems")) &&
            array.size() < schema.value(QStringLiteral("minItems")).toInteger())
            errors.append(QStringLiteral("%1: too few items (%2)").arg(path).arg(array.size()));
        if (schema.contains(QStringLiteral("maxItems")) &&
            array.size() > schema.value(QStringLiteral("maxItems")).toInteger())
            errors.append(QStringLiteral("%1: too many items (%2)").arg(path).arg(array.size()));
        if (schema.contains(QStringLiteral("items")))
            for (qsizetype i = 0; i < array.size(); ++i) {
                // Each item gets its own evaluated list, since an item's fields belong to the
                // item, not to this level.
                QStringList itemEvaluated;
                Check(schema.value(QStringLiteral("items")), array[i],
                      QStringLiteral("%1[%2]").arg(path).arg(i), errors, itemEvaluated, depth + 1);
            }
    }

    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
        for (const QJsonValue &name : schema.value(QStringLiteral("required")).toArray())
            if (!object.contains(name.toString()))
                errors.append(
                    QStringLiteral("%1: the field %2 is missing").arg(path, name.toString()));
        // A field neither in properties nor covered by additionalProperties is left unevaluated,
        // so only unevaluatedProperties can reject it.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString field = QStringLiteral("%1.%2").arg(path, it.key());
            if (properties.contains(it.key())) {
                QStringList inner;
                Check(properties.value(it.key()), it.value(), field, errors, inner, depth + 1);
                evaluated.append(it.key());
            } else if (schema.contains(QStringLiteral("additionalProperties"))) {
                QStringList inner;
                Check(schema.value(QStringLiteral("additionalProperties")), it.value(), field,
                      errors, inner, depth + 1);
                evaluated.append(it.key());
            }
        }
    }

    // allOf parts share this level's evaluated list, so fields they check count here.
    for (const QJsonValue &part : schema.value(QStringLiteral("allOf")).toArray())
        Check(part, value, path, errors, evaluated, depth + 1);
    // Exactly one part must match; each part gets its own lists, and only a matching part's
    // checked fields are added to evaluated.
    if (schema.contains(QStringLiteral("oneOf"))) {
        int matches = 0;
        QStringList firstErrors;
        for (const QJsonValue &part : schema.value(QStringLiteral("oneOf")).toArray()) {
            QStringList partErrors;
            QStringList partEvaluated;
            Check(part, value, path, partErrors, partEvaluated, depth + 1);
            if (partErrors.isEmpty()) {
                ++matches;
                evaluated += partEvaluated;
            } else if (firstErrors.isEmpty() || partErrors.size() < firstErrors.size()) {
                firstErrors = partErrors; // the closest miss says the most
            }
        }
        if (matches == 0)
            errors.append(QStringLiteral("%1: matches none of oneOf; the closest: %2")
                              .arg(path, firstErrors.join(QStringLiteral("; "))));
        else if (matches > 1)
            errors.append(QStringLiteral("%1: matches %2 of oneOf").arg(path).arg(matches));
    }

    // Comes last so that evaluated already holds the fields from properties, additionalProperties,
    // $ref, allOf and the matching oneOf part.
    if (value.isObject() && schema.contains(QStringLiteral("unevaluatedProperties"))) {
        if (schema.value(QStringLiteral("unevaluatedProperties")) != QJsonValue(false)) {
            errors.append(
                QStringLiteral("%1: only unevaluatedProperties false is checked").arg(path));
            return;
        }
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!evaluated.contains(it.key()))
                errors.append(
                    QStringLiteral("%1: the field %2 is not in the schema").arg(path, it.key()));
    }
}

QJsonObject SchemaInMarkdown(const QString &markdown, QString &error) {
    // A block runs from a "```json" line to the next line that is exactly "```"; the lazy match
    // ends each block at its own fence.
    static const QRegularExpression Block(QStringLiteral("^```json\\n(.*?)^```$"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto it = Block.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).toUtf8(), &parse);
        // A block that is no JSON is skipped unless its text names "$schema", in which case it is
        // taken for the schema and its parse error is returned.
        if (parse.error != QJsonParseError::NoError) {
            if (match.captured(1).contains(QLatin1String("\"$schema\""))) {
                error = QStringLiteral("the schema block is no JSON: %1 at offset %2")
                            .arg(parse.errorString())
                            .arg(parse.offset);
                return {};
            }
            continue;
        }
        // The first parsed block whose top-level object has a "$schema" key is the schema; an
        // array block gives an empty object and is passed over.
        if (document.object().contains(QStringLiteral("$schema")))
            return document.object();
    }
    error = QStringLiteral("no ```json block with a \"$schema\" key");
    return {};
}

QJsonObject DocumentSchema(QString &error) {
    // Reads the whole page and hands its text to SchemaInMarkdown; an unopenable page gives its
    // name and Qt's error text.
    QFile page(QStringLiteral(VELMORA_REPORT_DOC));
    if (!page.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(page.fileName(), page.errorString());
        return {};
    }
    return SchemaInMarkdown(QString::fromUtf8(page.readAll()), error);
}
