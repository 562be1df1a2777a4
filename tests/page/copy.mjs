// The start page's texts per language, as the page must show them.
export const COPY = {
  en: {
    eyebrow: "Your salon, moving forward",
    headline: "Beautiful business starts here.",
    subtitle:
      "Appointments, team, clients and sales \u2014 everything ready for a smoother day at your salon.",
    checking: "Preparing your workspace",
    downloading: "Installing the latest version",
    installing: "Finishing the update",
    ready: "Everything is ready",
  },
  fr: {
    eyebrow: "Votre salon avance",
    headline: "Une belle gestion commence ici.",
    subtitle:
      "Agenda, \u00e9quipe, clients et ventes \u2014 tout est pr\u00eat pour une journ\u00e9e plus fluide dans votre salon.",
    checking: "Pr\u00e9paration de votre espace",
    downloading: "Installation de la nouvelle version",
    installing: "Finalisation de la mise \u00e0 jour",
    ready: "Tout est pr\u00eat",
  },
  es: {
    eyebrow: "Tu sal\u00f3n sigue avanzando",
    headline: "Una gran gesti\u00f3n empieza aqu\u00ed.",
    subtitle:
      "Agenda, equipo, clientes y ventas \u2014 todo listo para un d\u00eda m\u00e1s sencillo en tu sal\u00f3n.",
    checking: "Preparando tu espacio",
    downloading: "Instalando la nueva versi\u00f3n",
    installing: "Finalizando la actualizaci\u00f3n",
    ready: "Todo listo",
  },
  pt: {
    eyebrow: "O seu sal\u00e3o, em movimento",
    headline: "Beleza bem gerida come\u00e7a aqui.",
    subtitle:
      "Agenda, equipa, clientes e vendas \u2014 tudo pronto para um dia mais simples no seu sal\u00e3o.",
    checking: "A preparar o seu espa\u00e7o",
    downloading: "A instalar a nova vers\u00e3o",
    installing: "A concluir a atualiza\u00e7\u00e3o",
    ready: "Tudo pronto",
  },
};
