"""The message tables of every language, in one place so that no language misses a key.

Each entry is key -> text per language. A text may hold "|||" between alternatives (the notifications pick one)
and printf directives, which every language keeps in the English order. write_tables() writes
configXml/MessageTemplate.xml (English), configXml/MessageTemplate_Chinese.xml and <lang>/configXml/MessageTemplate.xml.
"""

import os
from xml.sax.saxutils import quoteattr

LANGUAGES = ["en", "fr-fr", "it-it", "de-de", "es-es", "nl-nl", "ru-ru", "ko-kr", "ja-jp", "hu-hu", "pt-pt", "ar-sa", "zh"]

# Category titles are "main:" + the category's tag ("New" is the row of recently added pictures).
CATEGORIES = {
    "main:animal": ["Animals", "Animaux", "Animali", "Tiere", "Animales", "Dieren", "Животные", "동물", "動物", "Állatok", "Animais", "حيوانات", "动物"],
    "main:fashion": ["Fashion", "Mode", "Moda", "Mode", "Moda", "Mode", "Мода", "패션", "ファッション", "Divat", "Moda", "موضة", "时尚"],
    "main:food": ["Food", "Cuisine", "Cibo", "Essen", "Comida", "Eten", "Еда", "음식", "食べ物", "Ételek", "Comida", "طعام", "美食"],
    "main:fun": ["Fun", "Amusant", "Divertimento", "Spaß", "Diversión", "Plezier", "Веселье", "재미", "おもしろ", "Szórakozás", "Diversão", "مرح", "趣味"],
    "main:people": ["People", "Personnages", "Persone", "Menschen", "Personas", "Mensen", "Люди", "사람", "人物", "Emberek", "Pessoas", "أشخاص", "人物"],
    "main:plant": ["Plants", "Plantes", "Piante", "Pflanzen", "Plantas", "Planten", "Растения", "식물", "植物", "Növények", "Plantas", "نباتات", "植物"],
    "main:valentine": ["Valentine", "Saint-Valentin", "San Valentino", "Valentinstag", "San Valentín", "Valentijn", "День святого Валентина", "발렌타인", "バレンタイン", "Valentin-nap", "Dia dos Namorados", "عيد الحب", "情人节"],
    "main:cute": ["Cute", "Mignon", "Carini", "Niedlich", "Adorables", "Schattig", "Милое", "귀여움", "かわいい", "Cuki", "Fofinhos", "لطيف", "可爱"],
    "main:emoji": ["Emoji", "Émojis", "Emoji", "Emoji", "Emojis", "Emoji", "Эмодзи", "이모지", "絵文字", "Emodzsik", "Emojis", "رموز تعبيرية", "表情"],
    "main:place": ["Places", "Lieux", "Luoghi", "Orte", "Lugares", "Plekken", "Места", "장소", "場所", "Helyek", "Lugares", "أماكن", "地点"],
    "main:festival": ["Festivals", "Fêtes", "Feste", "Feste", "Fiestas", "Feesten", "Праздники", "축제", "お祭り", "Ünnepek", "Festas", "مهرجانات", "节日"],
    "main:game": ["Games", "Jeux", "Giochi", "Spiele", "Juegos", "Spellen", "Игры", "게임", "ゲーム", "Játékok", "Jogos", "ألعاب", "游戏"],
    "main:New": ["New", "Nouveautés", "Novità", "Neu", "Novedades", "Nieuw", "Новое", "새 그림", "新着", "Új", "Novidades", "جديد", "最新"],
}

MESSAGES = {
    "main:timeshow": [
        "Next picture in %02d:%02d:%02d",
        "Prochaine image dans %02d:%02d:%02d",
        "Prossima immagine tra %02d:%02d:%02d",
        "Nächstes Bild in %02d:%02d:%02d",
        "Próxima imagen en %02d:%02d:%02d",
        "Volgende afbeelding over %02d:%02d:%02d",
        "Следующая картинка через %02d:%02d:%02d",
        "다음 그림까지 %02d:%02d:%02d",
        "次の絵まで %02d:%02d:%02d",
        "Következő kép: %02d:%02d:%02d",
        "Próxima imagem dentro de %02d:%02d:%02d",
        "الصورة التالية بعد %02d:%02d:%02d",
        "下一张图片 %02d:%02d:%02d",
    ],
    "main:t_timelimit": [
        "A new picture is here!",
        "Une nouvelle image est arrivée !",
        "È arrivata una nuova immagine!",
        "Ein neues Bild ist da!",
        "¡Ha llegado una imagen nueva!",
        "Er is een nieuwe afbeelding!",
        "Новая картинка уже здесь!",
        "새 그림이 도착했어요!",
        "新しい絵が届きました！",
        "Megérkezett egy új kép!",
        "Chegou uma imagem nova!",
        "وصلت صورة جديدة!",
        "新图片上线啦！",
    ],
    "main:txt_startnew": ["Start again", "Recommencer", "Ricomincia", "Neu beginnen", "Empezar de nuevo", "Opnieuw beginnen", "Начать заново", "다시 시작", "最初から", "Újrakezdés", "Recomeçar", "البدء من جديد", "重新开始"],
    "main:txt_cancel": ["Cancel", "Annuler", "Annulla", "Abbrechen", "Cancelar", "Annuleren", "Отмена", "취소", "キャンセル", "Mégse", "Cancelar", "إلغاء", "取消"],
    "main:txt_delete": ["Delete", "Supprimer", "Elimina", "Löschen", "Eliminar", "Verwijderen", "Удалить", "삭제", "削除", "Törlés", "Eliminar", "حذف", "删除"],
    "main:txt_keep": ["Keep", "Garder", "Tieni", "Behalten", "Conservar", "Bewaren", "Оставить", "유지", "残す", "Megtartás", "Manter", "إبقاء", "保留"],
    "notifi:nextday": [
        "Your pictures are waiting for their colours!|||A fresh picture is ready to colour today.",
        "Vos images attendent leurs couleurs !|||Une nouvelle image est prête à colorier aujourd’hui.",
        "Le tue immagini aspettano i loro colori!|||Oggi c’è una nuova immagine da colorare.",
        "Deine Bilder warten auf ihre Farben!|||Heute ist ein neues Bild zum Ausmalen bereit.",
        "¡Tus imágenes esperan sus colores!|||Hoy tienes una imagen nueva para colorear.",
        "Je afbeeldingen wachten op hun kleuren!|||Vandaag staat er een nieuwe afbeelding klaar.",
        "Ваши картинки ждут своих красок!|||Сегодня вас ждёт новая картинка.",
        "그림들이 색을 기다리고 있어요!|||오늘 새 그림이 준비됐어요.",
        "あなたの絵が色を待っています！|||今日も新しい絵が届いています。",
        "A képeid várják a színeiket!|||Ma egy új kép vár kifestésre.",
        "As tuas imagens estão à espera das cores!|||Hoje há uma imagem nova para pintar.",
        "صورك تنتظر ألوانها!|||صورة جديدة جاهزة للتلوين اليوم.",
        "你的图片正在等待上色！|||今天有新图片可以涂色了。",
    ],
    "notifi:thirdday": [
        "Take a colourful break: one picture, a few minutes.|||New pictures arrived. Come and colour them!",
        "Faites une pause colorée : une image, quelques minutes.|||De nouvelles images sont arrivées. Venez les colorier !",
        "Concediti una pausa colorata: un’immagine, pochi minuti.|||Sono arrivate nuove immagini. Vieni a colorarle!",
        "Gönn dir eine bunte Pause: ein Bild, ein paar Minuten.|||Neue Bilder sind da. Komm und mal sie aus!",
        "Tómate un descanso lleno de color: una imagen, unos minutos.|||Han llegado imágenes nuevas. ¡Ven a colorearlas!",
        "Neem een kleurrijke pauze: één afbeelding, een paar minuten.|||Er zijn nieuwe afbeeldingen. Kom ze inkleuren!",
        "Устройте красочный перерыв: одна картинка, пара минут.|||Появились новые картинки. Раскрасьте их!",
        "알록달록한 휴식: 그림 한 장, 몇 분이면 충분해요.|||새 그림이 도착했어요. 색칠하러 오세요!",
        "カラフルなひと休み：絵を一枚、ほんの数分で。|||新しい絵が届きました。ぬりに来てね！",
        "Tarts egy színes szünetet: egy kép, pár perc.|||Új képek érkeztek. Gyere, és fesd ki őket!",
        "Faz uma pausa colorida: uma imagem, poucos minutos.|||Chegaram imagens novas. Vem pintá-las!",
        "خذ استراحة ملونة: صورة واحدة ودقائق قليلة.|||وصلت صور جديدة. تعال ولوّنها!",
        "来一次多彩的休息：一张图片，几分钟。|||新图片到了，快来涂色吧！",
    ],
    "notifi:fourthday": [
        "Relax with a picture and fill it cell by cell.|||Your unfinished picture misses you.",
        "Détendez-vous avec une image, case par case.|||Votre image inachevée vous attend.",
        "Rilassati con un’immagine, una casella alla volta.|||La tua immagine incompiuta ti aspetta.",
        "Entspann dich mit einem Bild, Feld für Feld.|||Dein unfertiges Bild vermisst dich.",
        "Relájate con una imagen, casilla a casilla.|||Tu imagen sin terminar te echa de menos.",
        "Ontspan met een afbeelding, vakje voor vakje.|||Je onafgemaakte afbeelding mist je.",
        "Отдохните с картинкой, клетка за клеткой.|||Ваша незаконченная картинка скучает.",
        "칸을 하나씩 채우며 쉬어 가세요.|||완성하지 못한 그림이 기다리고 있어요.",
        "マスをひとつずつぬって、のんびりしませんか。|||ぬりかけの絵があなたを待っています。",
        "Pihenj egy képpel, mezőről mezőre.|||A befejezetlen képed hiányol.",
        "Relaxa com uma imagem, quadrado a quadrado.|||A tua imagem por acabar tem saudades tuas.",
        "استرخِ مع صورة، مربعًا بعد مربع.|||صورتك غير المكتملة بانتظارك.",
        "一格一格地涂色，放松一下。|||你未完成的图片在等你。",
    ],
    "notifi:34": ["Update available", "Mise à jour disponible", "Aggiornamento disponibile", "Update verfügbar", "Actualización disponible", "Update beschikbaar", "Доступно обновление", "업데이트 가능", "アップデートがあります", "Frissítés érhető el", "Atualização disponível", "يتوفر تحديث", "有可用更新"],
    "notifi:35": [
        "A new version with more pictures is ready. Install it now?",
        "Une nouvelle version avec plus d’images est prête. L’installer maintenant ?",
        "È pronta una nuova versione con più immagini. Installarla ora?",
        "Eine neue Version mit mehr Bildern ist bereit. Jetzt installieren?",
        "Hay una versión nueva con más imágenes. ¿Instalarla ahora?",
        "Een nieuwe versie met meer afbeeldingen staat klaar. Nu installeren?",
        "Готова новая версия с новыми картинками. Установить сейчас?",
        "더 많은 그림이 담긴 새 버전이 준비됐어요. 지금 설치할까요?",
        "絵が増えた新しいバージョンの準備ができました。今すぐインストールしますか？",
        "Elkészült egy új verzió még több képpel. Telepíted most?",
        "Está pronta uma nova versão com mais imagens. Instalar agora?",
        "إصدار جديد بصور أكثر جاهز. هل تريد تثبيته الآن؟",
        "包含更多图片的新版本已就绪。现在安装吗？",
    ],
    "share:18": [
        "Look what I coloured, cell by cell!",
        "Regardez ce que j’ai colorié, case par case !",
        "Guarda cosa ho colorato, casella per casella!",
        "Schau, was ich Feld für Feld ausgemalt habe!",
        "¡Mira lo que he coloreado casilla a casilla!",
        "Kijk wat ik vakje voor vakje heb ingekleurd!",
        "Смотрите, что получилось — клетка за клеткой!",
        "한 칸 한 칸 색칠한 제 그림을 보세요!",
        "ひとマスずつぬった絵を見てください！",
        "Nézd, mit festettem ki mezőről mezőre!",
        "Vê o que pintei, quadrado a quadrado!",
        "انظر ماذا لوّنت مربعًا بعد مربع!",
        "看看我一格一格涂出的作品！",
    ],
    "share:19": [
        "I just finished this pixel picture. Can you colour one too?",
        "Je viens de finir cette image en pixels. À vous d’essayer !",
        "Ho appena finito questa immagine pixel. Prova anche tu!",
        "Ich habe gerade dieses Pixelbild fertig. Probier es auch!",
        "Acabo de terminar esta imagen de píxeles. ¡Anímate a colorear una!",
        "Ik heb net deze pixelafbeelding af. Probeer jij er ook een?",
        "Эта пиксельная картинка готова. Попробуйте и вы!",
        "방금 이 픽셀 그림을 완성했어요. 여러분도 해 보세요!",
        "このドット絵が完成しました。あなたもぬってみませんか？",
        "Most fejeztem be ezt a pixelképet. Próbáld ki te is!",
        "Acabei de terminar esta imagem em píxeis. Experimenta também!",
        "أنهيت للتو هذه الصورة البكسلية. جرّب أنت أيضًا!",
        "我刚完成了这张像素画，你也来试试吧！",
    ],
    "share:20": [
        "My latest colour-by-number picture. Try it yourself!",
        "Mon dernier coloriage par numéros. Essayez vous aussi !",
        "Il mio ultimo disegno da colorare con i numeri. Provalo!",
        "Mein neuestes Malen-nach-Zahlen-Bild. Probier es selbst!",
        "Mi último dibujo para colorear por números. ¡Pruébalo tú!",
        "Mijn nieuwste kleurplaat op nummer. Probeer het zelf!",
        "Моя новая раскраска по номерам. Попробуйте сами!",
        "제가 최근에 색칠한 숫자 컬러링이에요. 직접 해 보세요!",
        "最新の数字ぬり絵です。ぜひ試してみて！",
        "A legújabb számozott kifestőm. Próbáld ki magad is!",
        "A minha mais recente pintura por números. Experimenta tu!",
        "أحدث صورة لوّنتها بالأرقام. جرّبها بنفسك!",
        "我最新的数字填色作品，快来试试！",
    ],
    "drawpic:tech_01": [
        "Pick a colour in the strip below, then tap the cells with its number.",
        "Choisissez une couleur dans la barre du bas, puis touchez les cases de son numéro.",
        "Scegli un colore nella barra in basso, poi tocca le caselle con il suo numero.",
        "Wähle unten eine Farbe und tippe dann auf die Felder mit ihrer Zahl.",
        "Elige un color en la barra de abajo y toca las casillas con su número.",
        "Kies onderaan een kleur en tik dan op de vakjes met dat nummer.",
        "Выберите цвет на панели внизу и нажимайте на клетки с его номером.",
        "아래에서 색을 고른 다음 같은 숫자의 칸을 누르세요.",
        "下のパレットで色を選び、同じ番号のマスをタップします。",
        "Válassz színt a lenti sávban, majd koppints a számával jelölt mezőkre.",
        "Escolhe uma cor na barra de baixo e toca nos quadrados com o seu número.",
        "اختر لونًا من الشريط في الأسفل، ثم المس المربعات التي تحمل رقمه.",
        "在下方选择一种颜色，然后点击带有该数字的格子。",
    ],
    "drawpic:tech_02": [
        "Hold your finger on the picture, then drag to colour many cells at once.",
        "Gardez le doigt sur l’image, puis glissez pour colorier plusieurs cases d’un coup.",
        "Tieni il dito sull’immagine, poi trascina per colorare tante caselle insieme.",
        "Halte den Finger auf dem Bild und ziehe dann, um viele Felder auf einmal zu färben.",
        "Mantén el dedo sobre la imagen y arrastra para colorear muchas casillas a la vez.",
        "Houd je vinger op de afbeelding en sleep om veel vakjes tegelijk te kleuren.",
        "Задержите палец на картинке и ведите, чтобы раскрасить сразу много клеток.",
        "그림을 길게 누른 채 끌면 여러 칸을 한 번에 칠할 수 있어요.",
        "絵を長押ししてからなぞると、たくさんのマスを一度にぬれます。",
        "Tartsd az ujjad a képen, majd húzd, hogy egyszerre sok mezőt fess ki.",
        "Mantém o dedo na imagem e arrasta para pintar muitos quadrados de uma vez.",
        "اضغط مطولًا على الصورة ثم اسحب لتلوين مربعات كثيرة دفعة واحدة.",
        "按住图片后拖动，可以一次涂很多格子。",
    ],
    "drawpic:tech_03": [
        "Pinch to zoom in. The numbers appear when the cells are big enough.",
        "Écartez deux doigts pour zoomer. Les numéros apparaissent quand les cases sont assez grandes.",
        "Allarga due dita per ingrandire. I numeri appaiono quando le caselle sono abbastanza grandi.",
        "Zieh zwei Finger auseinander zum Vergrößern. Die Zahlen erscheinen, wenn die Felder groß genug sind.",
        "Separa dos dedos para ampliar. Los números aparecen cuando las casillas son bastante grandes.",
        "Spreid twee vingers om in te zoomen. De nummers verschijnen als de vakjes groot genoeg zijn.",
        "Разведите пальцы, чтобы приблизить. Номера появятся, когда клетки станут крупнее.",
        "두 손가락으로 벌려 확대하세요. 칸이 충분히 커지면 숫자가 보여요.",
        "二本指で広げると拡大します。マスが大きくなると番号が表示されます。",
        "Két ujjal széthúzva nagyíthatsz. A számok akkor jelennek meg, ha a mezők elég nagyok.",
        "Afasta dois dedos para ampliar. Os números aparecem quando os quadrados ficam grandes.",
        "باعد بين إصبعين للتكبير. تظهر الأرقام عندما تصبح المربعات كبيرة بما يكفي.",
        "双指张开放大。格子足够大时会显示数字。",
    ],
    "drawpic:tech_04": [
        "Use the brush to fill a whole area of one number with a single tap.",
        "Avec le pinceau, remplissez d’un seul geste toute une zone du même numéro.",
        "Usa il pennello per riempire con un tocco un’intera zona dello stesso numero.",
        "Mit dem Pinsel füllst du mit einem Tipp eine ganze Fläche derselben Zahl.",
        "Usa el pincel para rellenar de un toque toda una zona del mismo número.",
        "Met het penseel vul je met één tik een heel gebied van hetzelfde nummer.",
        "Кисть одним касанием заливает всю область с одним номером.",
        "붓을 쓰면 같은 숫자의 영역 전체를 한 번에 채울 수 있어요.",
        "ブラシを使うと、同じ番号のエリアをタップひとつで全部ぬれます。",
        "Az ecsettel egy koppintással kitöltheted az azonos számú terület egészét.",
        "Usa o pincel para preencher com um toque toda uma zona do mesmo número.",
        "استخدم الفرشاة لملء منطقة كاملة من الرقم نفسه بلمسة واحدة.",
        "用画笔轻点一下，即可填满同一数字的整个区域。",
    ],
    "info:contact_us": ["Contact us", "Nous contacter", "Contattaci", "Kontakt", "Contacto", "Contact", "Связаться с нами", "문의하기", "お問い合わせ", "Kapcsolat", "Contacta-nos", "اتصل بنا", "联系我们"],
    "snapshot:share": ["Share", "Partager", "Condividi", "Teilen", "Compartir", "Delen", "Поделиться", "공유", "シェア", "Megosztás", "Partilhar", "مشاركة", "分享"],
    # The about box: what the game is made of and under which licences (resources/LICENSES.md has the full texts).
    "info:credits": [
        "Icons: Lucide (ISC licence). Pictures: Fluent Emoji (MIT licence). Fonts: Noto (SIL Open Font License). Sounds made for this game.",
        "Icônes : Lucide (licence ISC). Images : Fluent Emoji (licence MIT). Polices : Noto (SIL Open Font License). Sons créés pour ce jeu.",
        "Icone: Lucide (licenza ISC). Immagini: Fluent Emoji (licenza MIT). Caratteri: Noto (SIL Open Font License). Suoni creati per questo gioco.",
        "Symbole: Lucide (ISC-Lizenz). Bilder: Fluent Emoji (MIT-Lizenz). Schriften: Noto (SIL Open Font License). Klänge eigens für dieses Spiel erstellt.",
        "Iconos: Lucide (licencia ISC). Imágenes: Fluent Emoji (licencia MIT). Fuentes: Noto (SIL Open Font License). Sonidos creados para este juego.",
        "Pictogrammen: Lucide (ISC-licentie). Afbeeldingen: Fluent Emoji (MIT-licentie). Lettertypen: Noto (SIL Open Font License). Geluiden gemaakt voor dit spel.",
        "Значки: Lucide (лицензия ISC). Картинки: Fluent Emoji (лицензия MIT). Шрифты: Noto (SIL Open Font License). Звуки созданы для этой игры.",
        "아이콘: Lucide (ISC 라이선스). 그림: Fluent Emoji (MIT 라이선스). 글꼴: Noto (SIL Open Font License). 효과음은 이 게임을 위해 만들었습니다.",
        "アイコン：Lucide（ISCライセンス）。絵：Fluent Emoji（MITライセンス）。フォント：Noto（SIL Open Font License）。効果音はこのゲームのために作成しました。",
        "Ikonok: Lucide (ISC-licenc). Képek: Fluent Emoji (MIT-licenc). Betűtípusok: Noto (SIL Open Font License). A hangok ehhez a játékhoz készültek.",
        "Ícones: Lucide (licença ISC). Imagens: Fluent Emoji (licença MIT). Tipos de letra: Noto (SIL Open Font License). Sons criados para este jogo.",
        "الأيقونات: Lucide (رخصة ISC). الصور: Fluent Emoji (رخصة MIT). الخطوط: Noto (SIL Open Font License). الأصوات صُنعت لهذه اللعبة.",
        "图标：Lucide（ISC 许可）。图片：Fluent Emoji（MIT 许可）。字体：Noto（SIL Open Font License）。音效为本游戏制作。",
    ],
    "import:t_unreadable": [
        "This photo is damaged and cannot be opened.",
        "Cette photo est endommagée et ne peut pas être ouverte.",
        "Questa foto è danneggiata e non può essere aperta.",
        "Dieses Foto ist beschädigt und kann nicht geöffnet werden.",
        "Esta foto está dañada y no se puede abrir.",
        "Deze foto is beschadigd en kan niet worden geopend.",
        "Это фото повреждено и не может быть открыто.",
        "이 사진은 손상되어 열 수 없습니다.",
        "この写真は壊れているため開けません。",
        "Ez a fénykép sérült, nem nyitható meg.",
        "Esta foto está danificada e não pode ser aberta.",
        "هذه الصورة تالفة ولا يمكن فتحها.",
        "这张照片已损坏，无法打开。",
    ],
    "import:t_unsupported": [
        "Only PNG and JPEG photos can be used.",
        "Seules les photos PNG et JPEG peuvent être utilisées.",
        "Si possono usare solo foto PNG e JPEG.",
        "Nur PNG- und JPEG-Fotos können verwendet werden.",
        "Solo se pueden usar fotos PNG y JPEG.",
        "Alleen PNG- en JPEG-foto's kunnen worden gebruikt.",
        "Можно использовать только фото PNG и JPEG.",
        "PNG 및 JPEG 사진만 사용할 수 있습니다.",
        "使えるのはPNGとJPEGの写真だけです。",
        "Csak PNG és JPEG fénykép használható.",
        "Só podem ser usadas fotos PNG e JPEG.",
        "يمكن استخدام صور PNG و JPEG فقط.",
        "只能使用 PNG 和 JPEG 照片。",
    ],
    "import:t_toolarge": [
        "This photo is too large. Please choose a smaller one.",
        "Cette photo est trop grande. Choisissez-en une plus petite.",
        "Questa foto è troppo grande. Scegline una più piccola.",
        "Dieses Foto ist zu groß. Bitte wähle ein kleineres.",
        "Esta foto es demasiado grande. Elige una más pequeña.",
        "Deze foto is te groot. Kies een kleinere.",
        "Это фото слишком большое. Выберите фото поменьше.",
        "사진이 너무 큽니다. 더 작은 사진을 선택하세요.",
        "写真が大きすぎます。小さい写真を選んでください。",
        "Ez a fénykép túl nagy. Válassz kisebbet.",
        "Esta foto é demasiado grande. Escolha uma mais pequena.",
        "هذه الصورة كبيرة جدًا. اختر صورة أصغر.",
        "这张照片太大了，请选择一张小一点的。",
    ],
    "import:t_toosmall": [
        "This photo is too small. Please choose a larger one.",
        "Cette photo est trop petite. Choisissez-en une plus grande.",
        "Questa foto è troppo piccola. Scegline una più grande.",
        "Dieses Foto ist zu klein. Bitte wähle ein größeres.",
        "Esta foto es demasiado pequeña. Elige una más grande.",
        "Deze foto is te klein. Kies een grotere.",
        "Это фото слишком маленькое. Выберите фото побольше.",
        "사진이 너무 작습니다. 더 큰 사진을 선택하세요.",
        "写真が小さすぎます。大きい写真を選んでください。",
        "Ez a fénykép túl kicsi. Válassz nagyobbat.",
        "Esta foto é demasiado pequena. Escolha uma maior.",
        "هذه الصورة صغيرة جدًا. اختر صورة أكبر.",
        "这张照片太小了，请选择一张大一点的。",
    ],
    "import:t_missing": [
        "The photo could not be found. Please pick it again.",
        "La photo est introuvable. Choisissez-la à nouveau.",
        "Impossibile trovare la foto. Sceglila di nuovo.",
        "Das Foto wurde nicht gefunden. Bitte wähle es erneut.",
        "No se encontró la foto. Elígela de nuevo.",
        "De foto is niet gevonden. Kies hem opnieuw.",
        "Фото не найдено. Выберите его ещё раз.",
        "사진을 찾을 수 없습니다. 다시 선택하세요.",
        "写真が見つかりません。もう一度選んでください。",
        "A fénykép nem található. Válaszd ki újra.",
        "A foto não foi encontrada. Escolha-a novamente.",
        "تعذر العثور على الصورة. اخترها مرة أخرى.",
        "找不到这张照片，请重新选择。",
    ],
    "import:t_failed": [
        "This photo could not be turned into a picture.",
        "Cette photo n'a pas pu être transformée en image.",
        "Non è stato possibile trasformare questa foto in un disegno.",
        "Aus diesem Foto konnte kein Bild gemacht werden.",
        "No se pudo convertir esta foto en un dibujo.",
        "Van deze foto kon geen afbeelding worden gemaakt.",
        "Не удалось превратить это фото в картинку.",
        "이 사진으로 그림을 만들 수 없습니다.",
        "この写真から絵を作れませんでした。",
        "Ebből a fényképből nem sikerült képet készíteni.",
        "Não foi possível transformar esta foto numa imagem.",
        "تعذر تحويل هذه الصورة إلى رسمة.",
        "无法将这张照片变成图画。",
    ],
    "import:t_savefail": [
        "Not enough space to save the picture. Free some space and try again.",
        "Pas assez d'espace pour enregistrer l'image. Libérez de l'espace et réessayez.",
        "Spazio insufficiente per salvare il disegno. Libera spazio e riprova.",
        "Nicht genug Speicher, um das Bild zu sichern. Gib Speicher frei und versuche es erneut.",
        "No hay espacio para guardar el dibujo. Libera espacio e inténtalo de nuevo.",
        "Niet genoeg ruimte om de afbeelding op te slaan. Maak ruimte vrij en probeer het opnieuw.",
        "Недостаточно места для сохранения картинки. Освободите место и попробуйте снова.",
        "그림을 저장할 공간이 부족합니다. 공간을 확보한 후 다시 시도하세요.",
        "絵を保存する空き容量がありません。容量を空けてからもう一度お試しください。",
        "Nincs elég hely a kép mentéséhez. Szabadíts fel helyet, és próbáld újra.",
        "Sem espaço para guardar a imagem. Liberte espaço e tente novamente.",
        "لا توجد مساحة كافية لحفظ الرسمة. وفّر بعض المساحة وحاول مرة أخرى.",
        "空间不足，无法保存图画。请释放空间后重试。",
    ],
}


def table_path(language):
    if language == "en":
        return os.path.join("configXml", "MessageTemplate.xml")
    if language == "zh":
        return os.path.join("configXml", "MessageTemplate_Chinese.xml")
    return os.path.join(language, "configXml", "MessageTemplate.xml")


def all_rows():
    rows = dict(CATEGORIES)
    rows.update(MESSAGES)
    for key, texts in rows.items():
        assert len(texts) == len(LANGUAGES), key
    return rows


def write_tables(resources):
    rows = all_rows()
    for index, language in enumerate(LANGUAGES):
        path = os.path.join(resources, table_path(language))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<XML_TABLE>"]
        for key, texts in rows.items():
            lines.append("    <row Key=%s Text=%s/>" % (quoteattr(key), quoteattr(texts[index])))
        lines.append("</XML_TABLE>")
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")


def texts_of(language):
    index = LANGUAGES.index(language)
    return [texts[index] for texts in all_rows().values()]


if __name__ == "__main__":
    import sys

    write_tables(sys.argv[1] if len(sys.argv) > 1 else "resources")
