// A small reader of XML documents, enough for a GenICam description: elements, attributes, text,
// comments, CDATA, the five named entities and character references.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kxemu {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, untrimmed

    const std::string* Attribute(const std::string& key) const;
    const XmlElement* Child(const std::string& childName) const;
};

// The document's root element; false for text that is not well-formed or nests too deep.
bool ReadXml(const std::string& text, XmlElement* root);

}  // namespace kxemu
