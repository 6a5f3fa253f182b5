#include "MVEngine/storage/MVStorageFiles.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "MVKit/MVError.h"

namespace {

pf::Error systemFailure(MVErrorCode code, const std::string& path) {
    return mv_errorWithCodePathUnderlyingError(code, path, mv_errorWithSystemError());
}

// The plist node of a value; null for values a property list cannot hold.
plist_t nodeOf(const pf::Value& value) {
    switch (value.type()) {
        case pf::Value::Type::Bool:
            return plist_new_bool(value.boolValue());
        case pf::Value::Type::Int:
            if (value.intValue() < 0) return plist_new_real(static_cast<double>(value.intValue()));
            return plist_new_uint(static_cast<std::uint64_t>(value.intValue()));
        case pf::Value::Type::UInt:
            return plist_new_uint(value.uintValue());
        case pf::Value::Type::Float:
        case pf::Value::Type::Double:
            return plist_new_real(value.doubleValue());
        case pf::Value::Type::String:
            return plist_new_string(value.string().c_str());
        case pf::Value::Type::Array: {
            plist_t array = plist_new_array();
            for (const auto& element : value.array()) {
                plist_t node = nodeOf(element);
                if (!node) {
                    plist_free(array);
                    return nullptr;
                }
                plist_array_append_item(array, node);
            }
            return array;
        }
        case pf::Value::Type::Dictionary: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, element] : value.dictionary()) {
                plist_t node = key.isString() ? nodeOf(element) : nullptr;
                if (!node) {
                    plist_free(dict);
                    return nullptr;
                }
                plist_dict_set_item(dict, key.string().c_str(), node);
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

pf::Value valueOf(plist_t node, int depth = 0) {
    if (depth > 64) return {};
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return pf::Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return pf::Value(static_cast<unsigned long long>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return pf::Value(v);
        }
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            pf::Value v(text ? text : "");
            std::free(text);
            return v;
        }
        case PLIST_ARRAY: {
            pf::Array array;
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) {
                pf::Value element = valueOf(plist_array_get_item(node, i), depth + 1);
                if (element.isNil()) return {};
                array.push_back(std::move(element));
            }
            return pf::Value(std::move(array));
        }
        case PLIST_DICT: {
            pf::Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) break;
                pf::Value element = valueOf(item, depth + 1);
                const bool keep = key && !element.isNil();
                if (keep) dict.set(pf::Value(key), std::move(element));
                std::free(key);
                if (!keep) {
                    std::free(it);
                    return {};
                }
            }
            std::free(it);
            return pf::Value(std::move(dict));
        }
        default:
            return {};
    }
}

}  // namespace

pf::Result<pf::Data> MVStorageFiles::dataWithContentsOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemFailure(errno == ENOENT ? MVErrorCodeFileNotFound : MVErrorCodeFileReadFailed, path);
    pf::Data data;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            pf::Error error = systemFailure(MVErrorCodeFileReadFailed, path);
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

pf::Status MVStorageFiles::writeDataAtomically(const pf::Data& data, const std::string& path) {
    return writeDataAtomically(data.data(), data.size(), path);
}

pf::Status MVStorageFiles::writeDataAtomically(const void* bytes, std::size_t size, const std::string& path) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return systemFailure(MVErrorCodeFileWriteFailed, path);
    auto fail = [&] {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a stored file is readable by others, as files usually are.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail();
    if (::close(fd) != 0) {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

bool MVStorageFiles::writeDictionary(const pf::Value& dictionary, const std::string& path) {
    if (!dictionary.isDictionary()) return false;
    plist_t root = nodeOf(dictionary);
    if (!root) return false;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (!xml) return false;
    const bool written = static_cast<bool>(writeDataAtomically(xml, length, path));
    plist_to_xml_free(xml);
    return written;
}

std::optional<pf::Value> MVStorageFiles::dictionaryWithContentsOfFile(const std::string& path) {
    auto data = dataWithContentsOfFile(path);
    if (!data || data->empty() || data->size() > (1u << 24)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data->data()), static_cast<std::uint32_t>(data->size()), &root);
    if (!root) return std::nullopt;
    pf::Value value = plist_get_node_type(root) == PLIST_DICT ? valueOf(root) : pf::Value();
    plist_free(root);
    if (!value.isDictionary()) return std::nullopt;
    return value;
}
