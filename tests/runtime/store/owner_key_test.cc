/*
 * Pins the hashing, key derivation, salt and comparison routines behind a data file's owner
 * password to known results, then opens a stored file with them. The tables climb the chain: HMAC
 * is built on SHA-256 and PBKDF2 on HMAC, so when several fail together the lowest one is the
 * place to start. Results are compared as hex text, which keeps a mismatch readable. The fixture
 * test joins the parts by reading the salt and key directly through SQLite, repeating the
 * derivation, and then opening the same file through RecordFile.
 */
#include "runtime/store/owner_key.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/logo_set.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

// The high half of each byte comes first and leading zeros stay, so byte 11 gives 0b and a 32-byte
// digest gives 64 characters. The digits are lower case, as the expected texts must be.
std::string hex(std::span<const std::uint8_t> d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Reads two digits per byte, so 78 becomes the single byte 0x78. An odd last digit is dropped,
// empty text gives no bytes, and stoi throws where a pair does not start with a hex digit.
std::vector<std::uint8_t> unhex(const std::string& h) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(Sha256Test, PublishedVectorsAndPaddingBoundaries) {
  struct Case {
    std::string message;
    std::string digest;
  };
  // Padding adds one marker byte and an eight-byte length. 55 + 9 = 64 just fills one block, while
  // 56 needs a second; likewise 119 + 9 = 128 fills two blocks and 120 needs a third. The million
  // bytes are exactly 15625 blocks, followed by one of padding alone.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // Lengths around the point where the length field no longer fits the last block.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hex(sha256(c.message.data(), c.message.size())), c.digest) << "length " << c.message.size();
}

TEST(HmacSha256Test, Rfc4231Cases) {
  struct Case {
    std::string key, data, mac;
  };
  // A SHA-256 block is 64 bytes: the 20-byte key is padded with zeros to that size, while the
  // 131-byte key is first reduced to its 32-byte digest.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than a block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hex(hmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size())), c.mac)
        << "key length " << c.key.size();
}

TEST(Pbkdf2Sha256Test, KnownVectors) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::string key;
  };
  // One round is the first HMAC value alone; two rounds XOR a second one into it, so these cases
  // separate a wrong start from a wrong loop. The password serves as the HMAC key, so 100
  // characters also take the path for long keys. PBKDF2 computes each 32-byte output block
  // independently, which is why the start of a longer published key can be compared.
  const Case cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
      {std::string(100, 'x'), "salt", 2, "d43a18cd77bafc1a4b0c6025dbbf29c7e6d67acce6ad02a736d4a3003b6a3c26"},
      // The two cases of RFC 7914, section 11 (their first 32 bytes).
      {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
      {"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> salt = bytes(c.salt);
    EXPECT_EQ(hex(pbkdf2Sha256(c.password, salt.data(), salt.size(), c.iterations)), c.key)
        << c.password << " / " << c.salt << " / " << c.iterations;
  }
}

// The keys that protected files written by earlier releases store (their own
// SHA-256, HMAC and PBKDF2) for these passwords and salts: the derivation must
// give them byte for byte, or those files no longer open.
TEST(Pbkdf2Sha256Test, GivesTheKeysStoredFilesHold) {
  // This salt starts with a zero byte, so it has to be handled by its length and not as a
  // terminated string.
  const std::string counting = "000102030405060708090a0b0c0d0e0f";
  struct Case {
    std::string what, password, saltHex;
    int iterations;
    std::string key;
  };
  // Most cases use kOwnerKeyIterations instead of a number, so changing that constant makes them
  // fail, just as stored keys would stop matching.
  const Case cases[] = {
      {"the delivered default", "PLOVIKR", counting, kOwnerKeyIterations,
       "151bf7587c863dd2b6bbd94c77f358181e2136ba3a34a8034058562e27105cc2"},
      {"a platform setting", "s3cret-word", counting, kOwnerKeyIterations,
       "1120ac7d1daf1da97bf86eb48a4b5ca7ca958540381a10bcfbb669ce50aa8c22"},
      {"UTF-8, longer than a block",
       "M\xc3\xbcller-Praxis 2024 with a password longer than one sixty-four byte block of SHA",
       "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0", kOwnerKeyIterations,
       "711b54145e00223a988256516ecf5d72dd69fc77719aaf436987e3a31ff9ee10"},
      {"an empty password", "", counting, kOwnerKeyIterations,
       "6ca10d0059c8a99264d69f5bd863f209bbf5401b8a4adacb5f4f1903c6503f27"},
      // A damaged file without salt is refused as before, not failed otherwise.
      {"no salt", "PLOVIKR", "", kOwnerKeyIterations,
       "9f07fe8832913892cfc0b37c498efa3a9fa18b22de48ca5c2bb0c1d8904b24e3"},
      {"one round", "PLOVIKR", "78", 1, "e19553a1932cb1898db5f7fc47b8dcb7874712c0a3e82ea7405a77f5805a55b8"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> salt = unhex(c.saltHex);
    // data() of an empty vector may or may not be null. Passing null explicitly makes sure that
    // the derivation accepts a null salt of length 0.
    EXPECT_EQ(hex(pbkdf2Sha256(c.password, salt.empty() ? nullptr : salt.data(), salt.size(), c.iterations)), c.key)
        << c.what;
  }
}

// A value of a data file's meta table (its owner salt or key), as bytes.
std::vector<std::uint8_t> metaBlob(const std::string& file, const char* name) {
  sqlite3* db = nullptr;
  std::vector<std::uint8_t> out;
  // Opening read-only also means that a missing file is an error and is not created.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kvt_meta WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK) {
      // SQLITE_STATIC makes SQLite use the caller's text without a copy; name outlives the
      // statement, which is finalized before the return.
      sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
        // The blob pointer is valid only until the statement is stepped again or finalized, so the
        // bytes are copied out here.
        out.assign(p, p + sqlite3_column_bytes(st, 0));
      }
    }
    // Runs after a failed prepare too, where st is null and the call does nothing.
    sqlite3_finalize(st);
  }
  // Stands outside the condition because SQLite usually hands back a handle even when the open
  // fails, and that must be closed as well.
  sqlite3_close_v2(db);
  // A failed open, a missing table and a missing name all give an empty result, so callers must
  // compare it with something known.
  return out;
}

// fixtures/LOGO.SET was written by an earlier release (its own SHA-256, HMAC and
// PBKDF2) with the delivered default owner password and one letterhead record.
TEST(OwnerKeyFileTest, AFileWrittenByAnEarlierReleaseOpens) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  // Works on a copy, so opening it cannot alter the fixture that later runs depend on. The bare
  // file names below refer to this copy in the temporary directory.
  fs::copy_file(KVT_SOURCE_DIR "/tests/runtime/store/fixtures/LOGO.SET", dir.file("LOGO.SET"));
  // copy_file carries the permission bits over, so a read-only source tree would otherwise give a
  // copy that cannot be written.
  fs::permissions(dir.file("LOGO.SET"), fs::perms::owner_read | fs::perms::owner_write);
  // A value inherited from the environment could take the place of the default password this test
  // relies on.
  unsetenv("KVT_OWNER_PASSWORD");

  // Its key is the derivation of its salt from the default password.
  std::vector<std::uint8_t> salt = metaBlob("LOGO.SET", "owner_salt");
  // Checked before it is used: an empty result from metaBlob shows up here and not as a puzzling
  // key mismatch.
  EXPECT_EQ(hex(salt), "8627b6d7ec0689c691228d95077e0a05");
  EXPECT_EQ(hex(pbkdf2Sha256("PLOVIKR", salt.data(), salt.size(), kOwnerKeyIterations)),
            hex(metaBlob("LOGO.SET", "owner_key")));

  LogoSet LOGO;
  RecordFile LOGOSET(LOGO);
  Status s = LOGOSET.open();
  ASSERT_TRUE(s) << s.text();
  // The record is read into LOGO, the buffer given to RecordFile above, so the checks that follow
  // look at LOGO's fields.
  ASSERT_TRUE(LOGOSET.getByPointer(1));
  EXPECT_EQ(LOGO.LOGO1.trimmed(), "Dr. Ada Fixture");
  EXPECT_EQ(LOGO.LOGO4.trimmed(), "555-0100");
  EXPECT_EQ(LOGO.DAY_INCR, 15);
  // Closed so that each attempt below is a new open that has to check its password.
  LOGOSET.close();
  // These differ from the right password in case, by one trailing blank, and by being empty. An
  // empty password given explicitly must be refused and not replaced by the default.
  for (const char* wrong : {"plovikr", "PLOVIKR ", ""})
    EXPECT_TRUE(LOGOSET.open(wrong).isBadPassword()) << "'" << wrong << "'";
}

TEST(RandomSaltTest, GivesTheLengthAskedAndDiffersEachTime) {
  EXPECT_TRUE(randomSalt(0).empty());
  std::vector<std::uint8_t> a = randomSalt(16), b = randomSalt(16);
  ASSERT_EQ(a.size(), 16u);
  // Two random 16-byte values agree by chance once in 2^128 pairs, so this does not fail at
  // random.
  EXPECT_NE(a, b);
  EXPECT_EQ(randomSalt(1000).size(), 1000u);
}

TEST(ConstantTimeEqualTest, ComparesLengthAndEveryByte) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // The unequal pairs differ in the last byte, in the first byte, or in length alone: the eight
  // bytes of the shorter text all match. Only results are checked here, and no time is measured.
  const Case cases[] = {
      {"", "", true},
      {"owner key", "owner key", true},
      {"owner key", "owner kez", false},
      {"owner key", "Owner key", false},
      {"owner key", "owner ke", false},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> a = bytes(c.a), b = bytes(c.b);
    EXPECT_EQ(constantTimeEqual(a, b), c.equal) << "'" << c.a << "' vs '" << c.b << "'";
  }
}

}  // namespace
}  // namespace kvt
