// deps: norvale::cloud
// Mapping a record of 100 fields from JSON text, against nlohmann-json's
// parse of the same text alone (the mapping's cost is the difference).
#include <benchmark/benchmark.h>

#include "cloud/json_mapping.h"
#include "support/ratio_main.h"

namespace {
using namespace norvale::cloud;

// Wide is a flat record of 100 members in four runs that match kText key by key: f000–f039
// optional strings, f040–f069 optional 64-bit integers, f070–f084 optional doubles and f085–f099
// plain bools. It puts every value kind through the mapper in one record, and fields() is what
// ties each JSON key to its member.
struct Wide {
  std::optional<std::string> f000;
  std::optional<std::string> f001;
  std::optional<std::string> f002;
  std::optional<std::string> f003;
  std::optional<std::string> f004;
  std::optional<std::string> f005;
  std::optional<std::string> f006;
  std::optional<std::string> f007;
  std::optional<std::string> f008;
  std::optional<std::string> f009;
  std::optional<std::string> f010;
  std::optional<std::string> f011;
  std::optional<std::string> f012;
  std::optional<std::string> f013;
  std::optional<std::string> f014;
  std::optional<std::string> f015;
  std::optional<std::string> f016;
  std::optional<std::string> f017;
  std::optional<std::string> f018;
  std::optional<std::string> f019;
  std::optional<std::string> f020;
  std::optional<std::string> f021;
  std::optional<std::string> f022;
  std::optional<std::string> f023;
  std::optional<std::string> f024;
  std::optional<std::string> f025;
  std::optional<std::string> f026;
  std::optional<std::string> f027;
  std::optional<std::string> f028;
  std::optional<std::string> f029;
  std::optional<std::string> f030;
  std::optional<std::string> f031;
  std::optional<std::string> f032;
  std::optional<std::string> f033;
  std::optional<std::string> f034;
  std::optional<std::string> f035;
  std::optional<std::string> f036;
  std::optional<std::string> f037;
  std::optional<std::string> f038;
  std::optional<std::string> f039;
  // 64-bit because kText's values here run to twelve digits, for example 316832148161, far above
  // the 2147483647 a 32-bit int can hold; f049, 13887072746, has eleven.
  std::optional<int64_t> f040;
  std::optional<int64_t> f041;
  std::optional<int64_t> f042;
  std::optional<int64_t> f043;
  std::optional<int64_t> f044;
  std::optional<int64_t> f045;
  std::optional<int64_t> f046;
  std::optional<int64_t> f047;
  std::optional<int64_t> f048;
  std::optional<int64_t> f049;
  std::optional<int64_t> f050;
  std::optional<int64_t> f051;
  std::optional<int64_t> f052;
  std::optional<int64_t> f053;
  std::optional<int64_t> f054;
  std::optional<int64_t> f055;
  std::optional<int64_t> f056;
  std::optional<int64_t> f057;
  std::optional<int64_t> f058;
  std::optional<int64_t> f059;
  std::optional<int64_t> f060;
  std::optional<int64_t> f061;
  std::optional<int64_t> f062;
  std::optional<int64_t> f063;
  std::optional<int64_t> f064;
  std::optional<int64_t> f065;
  std::optional<int64_t> f066;
  std::optional<int64_t> f067;
  std::optional<int64_t> f068;
  std::optional<int64_t> f069;
  // kText gives each of these a six-decimal fraction between 0 and 1, such as 0.264757 for f070.
  std::optional<double> f070;
  std::optional<double> f071;
  std::optional<double> f072;
  std::optional<double> f073;
  std::optional<double> f074;
  std::optional<double> f075;
  std::optional<double> f076;
  std::optional<double> f077;
  std::optional<double> f078;
  std::optional<double> f079;
  std::optional<double> f080;
  std::optional<double> f081;
  std::optional<double> f082;
  std::optional<double> f083;
  std::optional<double> f084;
  // Unlike the runs above these are not optional, so a key that is missing or not mapped leaves
  // false rather than an empty value; kText sets all fifteen to true, which is what lets
  // BM_ParseAndMap notice a lost f099.
  bool f085 = false;
  bool f086 = false;
  bool f087 = false;
  bool f088 = false;
  bool f089 = false;
  bool f090 = false;
  bool f091 = false;
  bool f092 = false;
  bool f093 = false;
  bool f094 = false;
  bool f095 = false;
  bool f096 = false;
  bool f097 = false;
  bool f098 = false;
  bool f099 = false;
  // Returns one field(key, member pointer) pair per member, in declaration order, as a tuple so
  // the list is fixed at compile time. Key and pointer are paired by hand: a key naming one member
  // while pointing at another, or a member left out, would not be caught by this benchmark, whose
  // only check is on f099. Adding a member means adding it here and, to keep the timings
  // comparable, adding its key to kText.
  static constexpr auto fields() {
    return std::make_tuple(field("f000", &Wide::f000), field("f001", &Wide::f001), field("f002", &Wide::f002),
                           field("f003", &Wide::f003), field("f004", &Wide::f004), field("f005", &Wide::f005),
                           field("f006", &Wide::f006), field("f007", &Wide::f007), field("f008", &Wide::f008),
                           field("f009", &Wide::f009), field("f010", &Wide::f010), field("f011", &Wide::f011),
                           field("f012", &Wide::f012), field("f013", &Wide::f013), field("f014", &Wide::f014),
                           field("f015", &Wide::f015), field("f016", &Wide::f016), field("f017", &Wide::f017),
                           field("f018", &Wide::f018), field("f019", &Wide::f019), field("f020", &Wide::f020),
                           field("f021", &Wide::f021), field("f022", &Wide::f022), field("f023", &Wide::f023),
                           field("f024", &Wide::f024), field("f025", &Wide::f025), field("f026", &Wide::f026),
                           field("f027", &Wide::f027), field("f028", &Wide::f028), field("f029", &Wide::f029),
                           field("f030", &Wide::f030), field("f031", &Wide::f031), field("f032", &Wide::f032),
                           field("f033", &Wide::f033), field("f034", &Wide::f034), field("f035", &Wide::f035),
                           field("f036", &Wide::f036), field("f037", &Wide::f037), field("f038", &Wide::f038),
                           field("f039", &Wide::f039), field("f040", &Wide::f040), field("f041", &Wide::f041),
                           field("f042", &Wide::f042), field("f043", &Wide::f043), field("f044", &Wide::f044),
                           field("f045", &Wide::f045), field("f046", &Wide::f046), field("f047", &Wide::f047),
                           field("f048", &Wide::f048), field("f049", &Wide::f049), field("f050", &Wide::f050),
                           field("f051", &Wide::f051), field("f052", &Wide::f052), field("f053", &Wide::f053),
                           field("f054", &Wide::f054), field("f055", &Wide::f055), field("f056", &Wide::f056),
                           field("f057", &Wide::f057), field("f058", &Wide::f058), field("f059", &Wide::f059),
                           field("f060", &Wide::f060), field("f061", &Wide::f061), field("f062", &Wide::f062),
                           field("f063", &Wide::f063), field("f064", &Wide::f064), field("f065", &Wide::f065),
                           field("f066", &Wide::f066), field("f067", &Wide::f067), field("f068", &Wide::f068),
                           field("f069", &Wide::f069), field("f070", &Wide::f070), field("f071", &Wide::f071),
                           field("f072", &Wide::f072), field("f073", &Wide::f073), field("f074", &Wide::f074),
                           field("f075", &Wide::f075), field("f076", &Wide::f076), field("f077", &Wide::f077),
                           field("f078", &Wide::f078), field("f079", &Wide::f079), field("f080", &Wide::f080),
                           field("f081", &Wide::f081), field("f082", &Wide::f082), field("f083", &Wide::f083),
                           field("f084", &Wide::f084), field("f085", &Wide::f085), field("f086", &Wide::f086),
                           field("f087", &Wide::f087), field("f088", &Wide::f088), field("f089", &Wide::f089),
                           field("f090", &Wide::f090), field("f091", &Wide::f091), field("f092", &Wide::f092),
                           field("f093", &Wide::f093), field("f094", &Wide::f094), field("f095", &Wide::f095),
                           field("f096", &Wide::f096), field("f097", &Wide::f097), field("f098", &Wide::f098),
                           field("f099", &Wide::f099));
  }
};

// One JSON object holding every key from f000 to f099 once, in order, each with a value of the
// kind its member expects: strings of the form value-N-with-some-text, large integers, six-decimal
// fractions and true. The adjacent literals are joined by the compiler and split in mid-token, so
// a key may not appear whole on one source line. Both parse benchmarks report bytes per second
// from its size, so editing it moves both rates together.
const std::string kText =
    "{\"f000\":\"value-0-with-some-text\",\"f001\":\"value-1-with-some-text\",\"f002\":\"value-2-with-some-"
    "text\",\"f003\":\"value-3-with-some-text\",\"f004\":\"value-4-with-some-text\",\"f005\":\"value-5-with-"
    "some-text\",\"f006\":\"value-6-with-some-text\",\"f007\":\"value-7-with-some-text\",\"f008\":\"value-8-"
    "with-some-text\",\"f009\":\"value-9-with-some-text\",\"f010\":\"value-10-with-some-text\",\"f011\":"
    "\"value-11-with-some-text\",\"f012\":\"value-12-with-some-text\",\"f013\":\"value-13-with-some-text\","
    "\"f014\":\"value-14-with-some-text\",\"f015\":\"value-15-with-some-text\",\"f016\":\"value-16-with-some-"
    "text\",\"f017\":\"value-17-with-some-text\",\"f018\":\"value-18-with-some-text\",\"f019\":\"value-19-"
    "with-some-text\",\"f020\":\"value-20-with-some-text\",\"f021\":\"value-21-with-some-text\",\"f022\":"
    "\"value-22-with-some-text\",\"f023\":\"value-23-with-some-text\",\"f024\":\"value-24-with-some-text\","
    "\"f025\":\"value-25-with-some-text\",\"f026\":\"value-26-with-some-text\",\"f027\":\"value-27-with-some-"
    "text\",\"f028\":\"value-28-with-some-text\",\"f029\":\"value-29-with-some-text\",\"f030\":\"value-30-"
    "with-some-text\",\"f031\":\"value-31-with-some-text\",\"f032\":\"value-32-with-some-text\",\"f033\":"
    "\"value-33-with-some-text\",\"f034\":\"value-34-with-some-text\",\"f035\":\"value-35-with-some-text\","
    "\"f036\":\"value-36-with-some-text\",\"f037\":\"value-37-with-some-text\",\"f038\":\"value-38-with-some-"
    "text\",\"f039\":\"value-39-with-some-text\",\"f040\":316832148161,\"f041\":434855194499,\"f042\":"
    "549203575472,\"f043\":440015909378,\"f044\":154117960025,\"f045\":605006206473,\"f046\":748865219904,"
    "\"f047\":257516494685,\"f048\":163965606640,\"f049\":13887072746,\"f050\":200098761823,\"f051\":"
    "158931371865,\"f052\":671600830189,\"f053\":141532477888,\"f054\":719912079092,\"f055\":498448104037,"
    "\"f056\":751080315027,\"f057\":435476951459,\"f058\":528725665836,\"f059\":206425782568,\"f060\":"
    "481932968202,\"f061\":658590515605,\"f062\":622771259848,\"f063\":675871558191,\"f064\":231388495671,"
    "\"f065\":696422721437,\"f066\":662916990321,\"f067\":125081654955,\"f068\":525987419607,\"f069\":"
    "154987694494,\"f070\":0.264757,\"f071\":0.161439,\"f072\":0.950986,\"f073\":0.146603,\"f074\":0.528109,"
    "\"f075\":0.863325,\"f076\":0.261115,\"f077\":0.167042,\"f078\":0.532592,\"f079\":0.329665,\"f080\":0."
    "811511,\"f081\":0.852629,\"f082\":0.818333,\"f083\":0.226739,\"f084\":0.355563,\"f085\":true,\"f086\":"
    "true,\"f087\":true,\"f088\":true,\"f089\":true,\"f090\":true,\"f091\":true,\"f092\":true,\"f093\":true,"
    "\"f094\":true,\"f095\":true,\"f096\":true,\"f097\":true,\"f098\":true,\"f099\":true}";

// The reference: nlohmann-json parsing kText into a Json value and nothing more, so the gap
// between this and BM_ParseAndMap is what the mapping costs.
void BM_Reference_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    auto j = Json::parse(kText);
    // DoNotOptimize keeps the compiler from dropping a parse whose result is never read.
    benchmark::DoNotOptimize(j);
  }
  // Bytes are iterations times the text's length, so 1000 iterations report 1000 times its size;
  // BM_ParseAndMap uses the same formula, so the two rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
}
BENCHMARK(BM_Reference_NlohmannParse);

void BM_ParseAndMap(benchmark::State& state) {
  for (auto _ : state) {
    // Parse and mapping are timed together, as a caller of recordFromText pays for both; the
    // result is tested with ! and ->, and an empty one is treated as failure.
    auto r = recordFromText<Wide>(kText);
    // The check sits inside the timed loop, so its small cost counts; it looks only at f099, the
    // last key, which must come out true because kText sets it so.
    if (!r || !r->f099) state.SkipWithError("mapping lost a field");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
}
BENCHMARK(BM_ParseAndMap);

// Parsing happens once before the loop, so only recordToText on the ready record is timed. No
// bytes are reported, so its ratio to the parse reference compares time per call, not throughput.
void BM_WriteBack(benchmark::State& state) {
  auto r = recordFromText<Wide>(kText);
  for (auto _ : state) {
    auto text = recordToText(*r);
    benchmark::DoNotOptimize(text);
  }
}
// Like the two above, registered without UseManualTime, so the library times each loop itself and
// picks the iteration count.
BENCHMARK(BM_WriteBack);

}  // namespace

// Goal: parse + map costs at most twice the parse alone.
NORVALE_BENCH_RATIOS({{"BM_ParseAndMap", "BM_Reference_NlohmannParse"},
                      {"BM_WriteBack", "BM_Reference_NlohmannParse"}})
