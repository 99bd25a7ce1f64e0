// Language codes: the identifiers scripts and the language controller use for
// languages. The codes are fixed texts (Punjabi is "ma", Hebrew "iw", Javanese "jw"),
// so files keyed by them keep working.
#pragma once

#include <span>
#include <string_view>

namespace vanta {

class Language {
public:
    static constexpr std::string_view Afrikaans = "af";
    static constexpr std::string_view Albanian = "sq";
    static constexpr std::string_view Arabic = "ar";
    static constexpr std::string_view Armenian = "hy";
    static constexpr std::string_view Azerbaijani = "az";
    static constexpr std::string_view Basque = "eu";
    static constexpr std::string_view Belarusian = "be";
    static constexpr std::string_view Bengali = "bn";
    static constexpr std::string_view Bosnian = "bs";
    static constexpr std::string_view Bulgarian = "bg";
    static constexpr std::string_view Catalan = "ca";
    static constexpr std::string_view Cebuano = "ceb";
    static constexpr std::string_view Chichewa = "ny";
    static constexpr std::string_view ChineseSimplified = "zh-CN";
    static constexpr std::string_view ChineseTraditional = "zh-TW";
    static constexpr std::string_view Croatian = "hr";
    static constexpr std::string_view Czech = "cs";
    static constexpr std::string_view Danish = "da";
    static constexpr std::string_view Dutch = "nl";
    static constexpr std::string_view English = "en";
    static constexpr std::string_view Esperanto = "eo";
    static constexpr std::string_view Estonian = "et";
    static constexpr std::string_view Filipino = "tl";
    static constexpr std::string_view Finnish = "fi";
    static constexpr std::string_view French = "fr";
    static constexpr std::string_view Galician = "gl";
    static constexpr std::string_view Georgian = "ka";
    static constexpr std::string_view German = "de";
    static constexpr std::string_view Greek = "el";
    static constexpr std::string_view Gujarati = "gu";
    static constexpr std::string_view HaitianCreole = "ht";
    static constexpr std::string_view Hausa = "ha";
    static constexpr std::string_view Hebrew = "iw";
    static constexpr std::string_view Hindi = "hi";
    static constexpr std::string_view Hmong = "hmn";
    static constexpr std::string_view Hungarian = "hu";
    static constexpr std::string_view Icelandic = "is";
    static constexpr std::string_view Igbo = "ig";
    static constexpr std::string_view Indonesian = "id";
    static constexpr std::string_view Irish = "ga";
    static constexpr std::string_view Italian = "it";
    static constexpr std::string_view Japanese = "ja";
    static constexpr std::string_view Javanese = "jw";
    static constexpr std::string_view Kannada = "kn";
    static constexpr std::string_view Kazakh = "kk";
    static constexpr std::string_view Khmer = "km";
    static constexpr std::string_view Korean = "ko";
    static constexpr std::string_view Lao = "lo";
    static constexpr std::string_view Latin = "la";
    static constexpr std::string_view Latvian = "lv";
    static constexpr std::string_view Lithuanian = "lt";
    static constexpr std::string_view Macedonian = "mk";
    static constexpr std::string_view Malagasy = "mg";
    static constexpr std::string_view Malay = "ms";
    static constexpr std::string_view Malayalam = "ml";
    static constexpr std::string_view Maltese = "mt";
    static constexpr std::string_view Maori = "mi";
    static constexpr std::string_view Marathi = "mr";
    static constexpr std::string_view Mongolian = "mn";
    static constexpr std::string_view Myanmar = "my";
    static constexpr std::string_view Nepali = "ne";
    static constexpr std::string_view Norwegian = "no";
    static constexpr std::string_view Persian = "fa";
    static constexpr std::string_view Polish = "pl";
    static constexpr std::string_view Portuguese = "pt";
    static constexpr std::string_view Punjabi = "ma";
    static constexpr std::string_view Romanian = "ro";
    static constexpr std::string_view Russian = "ru";
    static constexpr std::string_view Serbian = "sr";
    static constexpr std::string_view Sesotho = "st";
    static constexpr std::string_view Sinhala = "si";
    static constexpr std::string_view Slovak = "sk";
    static constexpr std::string_view Slovenian = "sl";
    static constexpr std::string_view Somali = "so";
    static constexpr std::string_view Spanish = "es";
    static constexpr std::string_view Sudanese = "su";
    static constexpr std::string_view Swahili = "sw";
    static constexpr std::string_view Swedish = "sv";
    static constexpr std::string_view Tajik = "tg";
    static constexpr std::string_view Tamil = "ta";
    static constexpr std::string_view Telugu = "te";
    static constexpr std::string_view Thai = "th";
    static constexpr std::string_view Turkish = "tr";
    static constexpr std::string_view Ukrainian = "uk";
    static constexpr std::string_view Urdu = "ur";
    static constexpr std::string_view Uzbek = "uz";
    static constexpr std::string_view Vietnamese = "vi";
    static constexpr std::string_view Welsh = "cy";
    static constexpr std::string_view Yiddish = "yi";
    static constexpr std::string_view Yoruba = "yo";
    static constexpr std::string_view Zulu = "zu";

    struct Entry {
        std::string_view name;
        std::string_view code;
    };
    // Every code with its name, in catalogue order.
    static std::span<const Entry> all() noexcept;
};

}  // namespace vanta
