// sorvan-mapfile PROGRAM MAP
// Writes the linker map of a program as its link step leaves it beside the program: the sections, then
// every function and data symbol at its logical address ("SSSS:OOOOOOOO", the section as the file numbers
// it and the offset in it), the form in which crash texts give code addresses. The crash report names
// the faulting function from it even when the program itself carries no symbols.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Symbol {
    size_t section;
    uint64_t offset;
    std::string name;
    uint64_t value;
    bool function;
    bool operator<(const Symbol& o) const {
        return std::tie(section, offset, name) < std::tie(o.section, o.offset, o.name);
    }
};

struct Section {
    size_t index;
    std::string name;
    uint64_t address, size;
    bool code;
};

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "sorvan-mapfile: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: sorvan-mapfile PROGRAM MAP");
    const std::string program = argv[1], mapPath = argv[2];
    if (elf_version(EV_CURRENT) == EV_NONE) return Fail("no ELF library");
    int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + program);
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    size_t names = 0;
    if (!elf || elf_kind(elf) != ELF_K_ELF || elf_getshdrstrndx(elf, &names) != 0)
        return Fail(program + " is not an ELF file");

    std::vector<Section> sections;
    Elf_Scn* symbolTable = nullptr;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr shdr;
        if (!gelf_getshdr(scn, &shdr)) continue;
        if (shdr.sh_type == SHT_SYMTAB) symbolTable = scn;
        if (!symbolTable && shdr.sh_type == SHT_DYNSYM) symbolTable = scn;
        if (!(shdr.sh_flags & SHF_ALLOC)) continue;
        const char* name = elf_strptr(elf, names, shdr.sh_name);
        sections.push_back({elf_ndxscn(scn), name ? name : "", shdr.sh_addr, shdr.sh_size,
                            (shdr.sh_flags & SHF_EXECINSTR) != 0});
    }
    if (!symbolTable) return Fail(program + " has no symbols");

    std::vector<Symbol> symbols;
    GElf_Shdr tableHeader;
    gelf_getshdr(symbolTable, &tableHeader);
    Elf_Data* data = elf_getdata(symbolTable, nullptr);
    const size_t count = tableHeader.sh_entsize ? tableHeader.sh_size / tableHeader.sh_entsize : 0;
    for (size_t i = 0; data && i < count; ++i) {
        GElf_Sym sym;
        if (!gelf_getsym(data, static_cast<int>(i), &sym)) continue;
        const int type = GELF_ST_TYPE(sym.st_info);
        if ((type != STT_FUNC && type != STT_OBJECT) || sym.st_shndx == SHN_UNDEF ||
            sym.st_shndx >= SHN_LORESERVE)
            continue;
        const char* name = elf_strptr(elf, tableHeader.sh_link, sym.st_name);
        if (!name || !*name || std::strchr(name, ' ')) continue;
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& s) { return s.index == sym.st_shndx; });
        if (section == sections.end() || sym.st_value < section->address) continue;
        const uint64_t offset = sym.st_value - section->address;
        if (offset > 0xFFFFFFFFu || section->index > 0xFFFF) continue;
        symbols.push_back({section->index, offset, name, sym.st_value, type == STT_FUNC});
    }
    elf_end(elf);
    close(fd);
    std::sort(symbols.begin(), symbols.end());

    const std::string object = BaseName(program);
    std::string out = " " + object + "\r\n\r\n Preferred load address is 0000000000000000\r\n\r\n";
    out += " Start         Length     Name                   Class\r\n";
    char line[64];
    for (const Section& s : sections) {
        std::snprintf(line, sizeof line, " %04zX:%08X %08llXH ", s.index, 0u,
                      static_cast<unsigned long long>(s.size));
        out += line + s.name + (s.code ? " CODE\r\n" : " DATA\r\n");
    }
    out += "\r\n  Address         Publics by Value              Rva+Base               Lib:Object\r\n\r\n";
    for (const Symbol& s : symbols) {
        std::snprintf(line, sizeof line, " %04zX:%08llX       ", s.section,
                      static_cast<unsigned long long>(s.offset));
        out += line + s.name;
        std::snprintf(line, sizeof line, " %016llX %c   ", static_cast<unsigned long long>(s.value),
                      s.function ? 'f' : ' ');
        out += line + object + "\r\n";
    }

    // Whole or not at all: the map is written beside the program and renamed into place.
    const std::string temp = mapPath + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return Fail("cannot write " + temp);
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), mapPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return Fail("cannot write " + mapPath);
    }
    return 0;
}
