// Every text the program shows, in one place.
//
// The sources stay pure ASCII: each Japanese character is a universal
// character name (\uXXXX) and the build pins the execution character set
// to UTF-8 (-fexec-charset=UTF-8), so these literals are the same UTF-8
// bytes whatever code page the compiler reads the sources in. The Windows
// layer turns them into UTF-16 for the wide message box calls.
#pragma once

namespace refkanji::texts {

// かなめくり
inline constexpr char kTitle[] = "\u304B\u306A\u3081\u304F\u308A";
// 数値文字参照変換機
inline constexpr char kFormCaption[] =
    "\u6570\u5024\u6587\u5B57\u53C2\u7167\u5909\u63DB\u6A5F";

// ファイルが見つかりません
inline constexpr char kFileNotFound[] =
    "\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093";
// 不正なファイル名です
inline constexpr char kInvalidFileName[] =
    "\u4E0D\u6B63\u306A\u30D5\u30A1\u30A4\u30EB\u540D\u3067\u3059";
// オープンしたファイルが多すぎます
inline constexpr char kTooManyOpenFiles[] =
    "\u30AA\u30FC\u30D7\u30F3\u3057\u305F\u30D5\u30A1\u30A4\u30EB\u304C"
    "\u591A\u3059\u304E\u307E\u3059";
// ファイルへのアクセスが拒否されました
inline constexpr char kAccessDenied[] =
    "\u30D5\u30A1\u30A4\u30EB\u3078\u306E\u30A2\u30AF\u30BB\u30B9\u304C"
    "\u62D2\u5426\u3055\u308C\u307E\u3057\u305F";
// ファイルの末尾以降を読み込みました
inline constexpr char kReadBeyondEnd[] =
    "\u30D5\u30A1\u30A4\u30EB\u306E\u672B\u5C3E\u4EE5\u964D\u3092\u8AAD"
    "\u307F\u8FBC\u307F\u307E\u3057\u305F";
// ディスクがいっぱいです
inline constexpr char kDiskFull[] =
    "\u30C7\u30A3\u30B9\u30AF\u304C\u3044\u3063\u3071\u3044\u3067\u3059";
// 入力値が数値ではありません
inline constexpr char kNotANumber[] =
    "\u5165\u529B\u5024\u304C\u6570\u5024\u3067\u306F\u3042\u308A\u307E"
    "\u305B\u3093";
// I/O エラー (
inline constexpr char kIoErrorPrefix[] = "I/O \u30A8\u30E9\u30FC (";
// 範囲チェックエラー
inline constexpr char kRangeError[] =
    "\u7BC4\u56F2\u30C1\u30A7\u30C3\u30AF\u30A8\u30E9\u30FC";
// Abstract エラー
inline constexpr char kAbstractError[] = "Abstract \u30A8\u30E9\u30FC";
// は整数値ではありません  ('abc' は整数値ではありません)
inline constexpr char kNotAnIntegerSuffix[] =
    " \u306F\u6574\u6570\u5024\u3067\u306F\u3042\u308A\u307E\u305B\u3093";
// 実行できません (
inline constexpr char kCannotRunPrefix[] =
    "\u5B9F\u884C\u3067\u304D\u307E\u305B\u3093 (";

// <file> の <n> 行目は正しい UTF-8 ではありません
inline constexpr char kLineOf[] = " \u306E ";
inline constexpr char kBadUtf8Suffix[] =
    " \u884C\u76EE\u306F\u6B63\u3057\u3044 UTF-8 \u3067\u306F\u3042\u308A"
    "\u307E\u305B\u3093";
// <file> の <n> 行目にこのコードページにないバイト列があります
inline constexpr char kBadAnsiSuffix[] =
    " \u884C\u76EE\u306B\u3053\u306E\u30B3\u30FC\u30C9\u30DA\u30FC\u30B8"
    "\u306B\u306A\u3044\u30D0\u30A4\u30C8\u5217\u304C\u3042\u308A\u307E"
    "\u3059";
// UTF-8 のファイルのようです。-u を付けて開いてください
// (a source read in the ANSI code page whose bytes are UTF-8)
inline constexpr char kLooksUtf8[] =
    "UTF-8 \u306E\u30D5\u30A1\u30A4\u30EB\u306E\u3088\u3046\u3067"
    "\u3059\u3002-u \u3092\u4ED8\u3051\u3066\u958B\u3044\u3066"
    "\u304F\u3060\u3055\u3044";
// 編集したテキストは次のファイルに残っています: <path>
inline constexpr char kRecoveryPrefix[] =
    "\u7DE8\u96C6\u3057\u305F\u30C6\u30AD\u30B9\u30C8\u306F\u6B21\u306E"
    "\u30D5\u30A1\u30A4\u30EB\u306B\u6B8B\u3063\u3066\u3044\u307E\u3059: ";

// メモリが足りません
inline constexpr char kOutOfMemory[] =
    "\u30E1\u30E2\u30EA\u304C\u8DB3\u308A\u307E\u305B\u3093";

// 編集中に元のファイルがほかのプログラムで変更されたため、書き戻しませんでした
inline constexpr char kSourceChanged[] =
    "\u7DE8\u96C6\u4E2D\u306B\u5143\u306E\u30D5\u30A1\u30A4\u30EB\u304C"
    "\u307B\u304B\u306E\u30D7\u30ED\u30B0\u30E9\u30E0\u3067\u5909\u66F4"
    "\u3055\u308C\u305F\u305F\u3081\u3001\u66F8\u304D\u623B\u3057\u307E"
    "\u305B\u3093\u3067\u3057\u305F";
// 次の属性は保持できませんでした: <names> (after a write-back that
// succeeded without keeping everything the file had)
inline constexpr char kNotKeptPrefix[] =
    "\u6B21\u306E\u5C5E\u6027\u306F\u4FDD\u6301\u3067\u304D"
    "\u307E\u305B\u3093\u3067\u3057\u305F: ";
// 標準入力 (the name of the standard input in a message)
inline constexpr char kStandardInput[] = "\u6A19\u6E96\u5165\u529B";
// 標準出力 (the name of the standard output in a message)
inline constexpr char kStandardOutput[] = "\u6A19\u6E96\u51FA\u529B";

// Texts of the POSIX program alone: errors that have no Windows
// counterpart, and the temp folder named by TMPDIR.
// ファイルではなくフォルダーです
inline constexpr char kIsAFolder[] =
    "\u30D5\u30A1\u30A4\u30EB\u3067\u306F\u306A\u304F\u30D5\u30A9\u30EB\u30C0\u30FC\u3067\u3059";
// ファイル名が長すぎます
inline constexpr char kNameTooLong[] =
    "\u30D5\u30A1\u30A4\u30EB\u540D\u304C\u9577\u3059\u304E\u307E\u3059";
// ファイルが使用中です
inline constexpr char kFileBusy[] =
    "\u30D5\u30A1\u30A4\u30EB\u304C\u4F7F\u7528\u4E2D\u3067\u3059";
// シンボリックリンクが循環しています
inline constexpr char kLinkLoop[] =
    "\u30B7\u30F3\u30DC\u30EA\u30C3\u30AF\u30EA\u30F3\u30AF\u304C\u5FAA\u74B0\u3057\u3066\u3044\u307E\u3059";
// 読み書きに失敗しました
inline constexpr char kInputOutputError[] =
    "\u8AAD\u307F\u66F8\u304D\u306B\u5931\u6557\u3057\u307E\u3057\u305F";
// ディスク使用量の上限を超えました
inline constexpr char kQuotaExceeded[] =
    "\u30C7\u30A3\u30B9\u30AF\u4F7F\u7528\u91CF\u306E\u4E0A\u9650\u3092\u8D85\u3048\u307E\u3057\u305F";
// ファイルが大きすぎます
inline constexpr char kFileTooLarge[] =
    "\u30D5\u30A1\u30A4\u30EB\u304C\u5927\u304D\u3059\u304E\u307E\u3059";
// 一時フォルダー (TMPDIR) が見つかりません
inline constexpr char kTempFolderMissing[] =
    "\u4E00\u6642\u30D5\u30A9\u30EB\u30C0\u30FC (TMPDIR) \u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093";
// 一時フォルダー (TMPDIR) がフォルダーではありません
inline constexpr char kTempFolderNotAFolder[] =
    "\u4E00\u6642\u30D5\u30A9\u30EB\u30C0\u30FC (TMPDIR) \u304C\u30D5\u30A9\u30EB\u30C0\u30FC\u3067\u306F\u3042\u308A\u307E\u305B\u3093";
// 一時フォルダー (TMPDIR) に書き込めません
inline constexpr char kTempFolderNotWritable[] =
    "\u4E00\u6642\u30D5\u30A9\u30EB\u30C0\u30FC (TMPDIR) \u306B\u66F8\u304D\u8FBC\u3081\u307E\u305B\u3093";
// 一時フォルダー (TMPDIR) はほかのユーザーも書き込めるのに、スティッキービットがありません
// (another user could put a file of their own in the work file's place)
inline constexpr char kTempFolderOpenToOthers[] =
    "\u4E00\u6642\u30D5\u30A9\u30EB\u30C0\u30FC (TMPDIR) \u306F\u307B\u304B\u306E"
    "\u30E6\u30FC\u30B6\u30FC\u3082\u66F8\u304D\u8FBC\u3081\u308B\u306E\u306B\u3001"
    "\u30B9\u30C6\u30A3\u30C3\u30AD\u30FC\u30D3\u30C3\u30C8\u304C\u3042\u308A"
    "\u307E\u305B\u3093";
// 一時フォルダー (TMPDIR) のパスが長すぎます
inline constexpr char kTempFolderTooLong[] =
    "\u4E00\u6642\u30D5\u30A9\u30EB\u30C0\u30FC (TMPDIR) \u306E\u30D1\u30B9\u304C\u9577\u3059\u304E\u307E\u3059";

// パイプの他端にプロセスがありません (Linux: a FIFO or pipe with no reader; a
// Windows box shows the bare number, 233, as for any code without a text)
inline constexpr char kNoProcessOnPipe[] =
    "\u30D1\u30A4\u30D7\u306E\u4ED6\u7AEF\u306B\u30D7\u30ED\u30BB"
    "\u30B9\u304C\u3042\u308A\u307E\u305B\u3093";
// 書き込みが途中で止まったため、元のファイルは不完全かもしれません。元の内容は次のファイルに残っています: <path>
inline constexpr char kOriginalCopyPrefix[] =
    "\u66F8\u304D\u8FBC\u307F\u304C\u9014\u4E2D\u3067\u6B62\u307E"
    "\u3063\u305F\u305F\u3081\u3001\u5143\u306E\u30D5\u30A1\u30A4"
    "\u30EB\u306F\u4E0D\u5B8C\u5168\u304B\u3082\u3057\u308C\u307E"
    "\u305B\u3093\u3002\u5143\u306E\u5185\u5BB9\u306F\u6B21\u306E"
    "\u30D5\u30A1\u30A4\u30EB\u306B\u6B8B\u3063\u3066\u3044\u307E"
    "\u3059: ";
// 作業ファイル <path> がこのプログラムのものではなくなっていたため、書き戻しませんでした
inline constexpr char kForeignWorkFilePrefix[] =
    "\u4F5C\u696D\u30D5\u30A1\u30A4\u30EB ";
inline constexpr char kForeignWorkFileSuffix[] =
    " \u304C\u3053\u306E\u30D7\u30ED\u30B0\u30E9\u30E0\u306E"
    "\u3082\u306E\u3067\u306F\u306A\u304F\u306A\u3063\u3066\u3044"
    "\u305F\u305F\u3081\u3001\u66F8\u304D\u623B\u3057\u307E\u305B"
    "\u3093\u3067\u3057\u305F";
// 作業ファイルがこのプログラムのものではなくなっていたため、書き戻しませんでした
// (where the message's subject names the file)
inline constexpr char kForeignWorkFile[] =
    "\u4F5C\u696D\u30D5\u30A1\u30A4\u30EB\u304C\u3053\u306E"
    "\u30D7\u30ED\u30B0\u30E9\u30E0\u306E"
    "\u3082\u306E\u3067\u306F\u306A\u304F\u306A\u3063\u3066\u3044"
    "\u305F\u305F\u3081\u3001\u66F8\u304D\u623B\u3057\u307E\u305B"
    "\u3093\u3067\u3057\u305F";
// 通常のファイル、文字デバイス、FIFO のどれでもないため編集できません
inline constexpr char kUnsupportedFile[] =
    "\u901A\u5E38\u306E\u30D5\u30A1\u30A4\u30EB\u3001"
    "\u6587\u5B57\u30C7\u30D0\u30A4\u30B9\u3001FIFO \u306E\u3069"
    "\u308C\u3067\u3082\u306A\u3044\u305F\u3081\u7DE8\u96C6\u3067"
    "\u304D\u307E\u305B\u3093";

// --- the editor's outcome ---
// エディタ「<editor>」が終了コード <n> で終了したため、書き戻しませんでした
inline constexpr char kEditorPrefix[] =
    "\u30A8\u30C7\u30A3\u30BF\u300C";
inline constexpr char kEndedWithCode[] =
    "\u300D\u304C\u7D42\u4E86\u30B3\u30FC\u30C9 ";
// エディタ「<editor>」がシグナル <n> (<name>) で終了したため、書き戻しませんでした
inline constexpr char kEndedWithSignal[] =
    "\u300D\u304C\u30B7\u30B0\u30CA\u30EB ";
inline constexpr char kEndedSuffix[] =
    " \u3067\u7D42\u4E86\u3057\u305F\u305F\u3081\u3001\u66F8"
    "\u304D\u623B\u3057\u307E\u305B\u3093\u3067\u3057\u305F";
// <SIGTERM> を受け取ったため、書き戻さずに終了しました
inline constexpr char kStoppedSuffix[] =
    " \u3092\u53D7\u3051\u53D6\u3063\u305F\u305F\u3081\u3001"
    "\u66F8\u304D\u623B\u3055\u305A\u306B\u7D42\u4E86\u3057\u307E"
    "\u3057\u305F";
// <SIGTERM> を受け取ったため、書き戻しを途中でやめました。書き込んだのは先頭の <n> バイトです
// (a FIFO or device whose reader stopped taking the text)
inline constexpr char kStoppedPartway[] =
    " \u3092\u53D7\u3051\u53D6\u3063\u305F\u305F\u3081\u3001"
    "\u66F8\u304D\u623B\u3057\u3092\u9014\u4E2D\u3067\u3084"
    "\u3081\u307E\u3057\u305F\u3002\u66F8\u304D\u8FBC\u3093"
    "\u3060\u306E\u306F\u5148\u982D\u306E ";
inline constexpr char kStoppedPartwayBytes[] = " \u30D0\u30A4\u30C8\u3067\u3059";
// エディタ「<editor>」は終了しましたが、ファイルは変更されていません。... (the guard's question)
// エディタ「<editor>」は終了コード <n> で終了しましたが、... (the same after a status other than 0)
#define REFKANJI_HAND_OFF_REST \
    "\u7D42\u4E86\u3057\u307E\u3057\u305F\u304C\u3001" \
    "\u30D5\u30A1\u30A4\u30EB\u306F\u5909\u66F4\u3055\u308C\u3066" \
    "\u3044\u307E\u305B\u3093\u3002\n\u307E\u3060\u30A8\u30C7" \
    "\u30A3\u30BF\u3067\u30D5\u30A1\u30A4\u30EB\u3092\u958B\u3044" \
    "\u3066\u3044\u308B\u5834\u5408\u306F\u3001\u7DE8\u96C6\u3092" \
    "\u7D42\u3048\u3066\u4FDD\u5B58\u3057\u3066\u304B\u3089\u7D9A" \
    "\u3051\u3066\u304F\u3060\u3055\u3044\u3002\u53D6\u308A\u6D88" \
    "\u3059\u3068\u5143\u306E\u30D5\u30A1\u30A4\u30EB\u306F\u5909" \
    "\u66F4\u3055\u308C\u307E\u305B\u3093\u3002"
inline constexpr char kHandOffSuffix[] = "\u300D\u306F" REFKANJI_HAND_OFF_REST;
inline constexpr char kHandOffWithCode[] =
    "\u300D\u306F\u7D42\u4E86\u30B3\u30FC\u30C9 ";
inline constexpr char kHandOffAfterCode[] = " \u3067" REFKANJI_HAND_OFF_REST;
#undef REFKANJI_HAND_OFF_REST
// (the box adds) [OK] で続けます。[キャンセル] で取り消します。
inline constexpr char kHandOffBoxHint[] =
    "\n\n[OK] \u3067\u7D9A\u3051\u307E\u3059\u3002[\u30AD\u30E3"
    "\u30F3\u30BB\u30EB] \u3067\u53D6\u308A\u6D88\u3057\u307E"
    "\u3059\u3002";
// (the terminal adds) 続けるには Enter キー、取り消すには c と Enter キーを押してください: 
inline constexpr char kHandOffTerminalHint[] =
    "\n\u7D9A\u3051\u308B\u306B\u306F Enter \u30AD\u30FC\u3001"
    "\u53D6\u308A\u6D88\u3059\u306B\u306F c \u3068 Enter \u30AD"
    "\u30FC\u3092\u62BC\u3057\u3066\u304F\u3060\u3055\u3044: ";
// <editor> で <file> を編集中です。閉じるまで待っています...
// (short, to fit one line of a terminal, where it is erased again)
inline constexpr char kWaitingOpen[] = " \u3067 ";
inline constexpr char kWaitingSuffix[] =
    " \u3092\u7DE8\u96C6\u4E2D\u3067\u3059\u3002\u9589"
    "\u3058\u308B\u307E\u3067\u5F85\u3063\u3066\u3044\u307E\u3059...";

// REFKANJI_KERNELS=<name>: このプロセッサでは使えません。<tier> を使います
// REFKANJI_KERNELS=<name>: plain、avx2、avx512 のどれでもありません。<tier> を使います
// (the kernel tier a setting asked for and the one taken instead)
inline constexpr char kKernelsVariable[] = "REFKANJI_KERNELS=";
inline constexpr char kKernelTierUnavailable[] =
    "\u3053\u306E\u30D7\u30ED\u30BB\u30C3\u30B5\u3067\u306F\u4F7F\u3048\u307E\u305B\u3093\u3002";
inline constexpr char kKernelTierUnknown[] =
    "plain\u3001avx2\u3001avx512 \u306E\u3069\u308C\u3067\u3082\u3042\u308A\u307E\u305B\u3093\u3002";
inline constexpr char kKernelTierTakenSuffix[] = " \u3092\u4F7F\u3044\u307E\u3059";

// --- edits kept after a failure (Linux) ---
// 書き戻されなかった前回の編集が <path> に残っています (<time>)。--recover を付けて開くと、その続きから編集できます
// (before the editor starts, about a source whose edit was kept)
inline constexpr char kKeptEditPrefix[] =
    "\u66F8\u304D\u623B\u3055\u308C\u306A\u304B\u3063\u305F"
    "\u524D\u56DE\u306E\u7DE8\u96C6\u304C ";
inline constexpr char kKeptEditAt[] =
    " \u306B\u6B8B\u3063\u3066\u3044\u307E\u3059 (";
inline constexpr char kKeptEditSuffix[] =
    ")\u3002--recover \u3092\u4ED8\u3051\u3066\u958B\u304F"
    "\u3068\u3001\u305D\u306E\u7D9A\u304D\u304B\u3089\u7DE8"
    "\u96C6\u3067\u304D\u307E\u3059";
// 書き戻されなかった編集は残っていません (--recover with nothing to take back)
inline constexpr char kNoKeptEdit[] =
    "\u66F8\u304D\u623B\u3055\u308C\u306A\u304B\u3063\u305F"
    "\u7DE8\u96C6\u306F\u6B8B\u3063\u3066\u3044\u307E\u305B"
    "\u3093";

}  // namespace refkanji::texts
